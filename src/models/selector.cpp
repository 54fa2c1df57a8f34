#include "models/selector.h"

bool SetupState::needSetup(const std::optional<SetupState> &last) const
{
    if (!last) return true;
    if (profileId != last->profileId) return true;
    if (profileLastUpdateDate != last->profileLastUpdateDate) return true;
    // A switch between standard and script overwrite applies the other
    // one, even when its rules and script text happen to be unchanged.
    if (overwriteType != last->overwriteType) return true;
    if (overwriteType == OverwriteType::script) {
        if (scriptContent != last->scriptContent) return true;
    } else if (addedRules != last->addedRules) {
        return true;
    }
    if (overrideDns != last->overrideDns) return true;
    if (overrideDns && dns != last->dns) return true;
    return false;
}
