#include "ShellFeature/State/ShellAccountSummary.h"

namespace qiv {

const ShellAccountSummary& ShellAccountSummary::placeholder() {
    static const ShellAccountSummary value{QStringLiteral("Qiv 用户"), std::nullopt};
    return value;
}

}  // namespace qiv
