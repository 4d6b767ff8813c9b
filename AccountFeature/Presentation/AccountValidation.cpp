#include "AccountFeature/Presentation/AccountValidation.h"

namespace qiv {

const std::set<QString>& AccountValidation::email() {
    static const std::set<QString> texts{QStringLiteral("请输入邮箱"), QStringLiteral("邮箱过长"),
                                         QStringLiteral("邮箱格式不正确")};
    return texts;
}

const std::set<QString>& AccountValidation::password() {
    static const std::set<QString> texts{
        QStringLiteral("请输入密码"), QStringLiteral("密码过长"), QStringLiteral("密码需 8-64 位"),
        QStringLiteral("密码需同时包含英文字母和数字"), QStringLiteral("两次输入的密码不一致")};
    return texts;
}

}  // namespace qiv
