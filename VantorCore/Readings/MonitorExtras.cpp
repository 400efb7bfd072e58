#include "VantorCore/Readings/MonitorExtras.hpp"
