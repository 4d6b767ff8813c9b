#include "ShellFeature/State/ShellAccountSummary.h"

#include "ShellFeature/Texts/ShellStrings.h"

namespace qiv {

const ShellAccountSummary& ShellAccountSummary::placeholder() {
    static const ShellAccountSummary value{ShellStrings::defaultDisplayName(), std::nullopt};
    return value;
}

}  // namespace qiv
