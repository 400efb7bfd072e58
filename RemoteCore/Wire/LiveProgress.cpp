#include "RemoteCore/Wire/LiveProgress.hpp"

