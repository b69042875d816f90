#include "core/programs/FieldCapture.h"

namespace Varnoth
{

TResult<std::optional<FSaveState>> CaptureFieldSaveState(const FConsoleContext& context, FFieldSession& session,
                                                         const FFieldRoamFacts& host)
{
    (void)context;
    (void)session;
    (void)host;
    return std::optional<FSaveState>();
}

} // namespace Varnoth
