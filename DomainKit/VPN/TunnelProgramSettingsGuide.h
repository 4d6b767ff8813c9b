#pragma once

#include <string_view>

namespace qiv {

// Where the user gives the tunnel program its approval: on this system the
// authorization dialog that installs it, whatever the system's version.
struct TunnelProgramSettingsGuide {
    static constexpr std::string_view path = "系统授权对话框（输入管理员密码）";
    static std::string_view current() { return path; }
};

}  // namespace qiv
