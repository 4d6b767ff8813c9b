// The runner interface's meta-object lives here.
#include "QivTunnel/Service/TunnelRunner.h"
