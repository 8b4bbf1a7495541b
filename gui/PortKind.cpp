#include "gui/PortKind.h"

namespace dravolt {

PortKind portKind(const QString& text) {
    const QString port = text.trimmed();
    if (port.startsWith(QLatin1String("tcp:")))
        return PortKind::RtuOverTcp;
    if (port.startsWith(QLatin1String("rfc2217:")))
        return PortKind::Rfc2217;
    return PortKind::Serial;
}

}  // namespace dravolt
