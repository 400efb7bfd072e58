#include "VantorCore/Readings/HDDHealth.hpp"
