#pragma once

#include "QivBrowser/App/EngineSeam/WebEngineModuleFile.h"

namespace qiv {

// What the browser says in place of its pages when its web engine's module is
// not loaded: one row per problem, `%1` the file or folder concerned, `%2`
// who else may write it, `%3` its path quoted for a shell.
struct WebEngineModuleTexts {
    static constexpr const char* cannotShow = "网页引擎未能载入，浏览器暂时无法显示网页。";
    static constexpr const char* reinstall = "请重新安装Qiv浏览器。";
    static constexpr const char* reopen = "请退出并重新打开Qiv浏览器。";
    // The mode to change, and where: a retry cannot change it.
    static constexpr const char* removeWrite =
        "请去掉它的组和其他用户的写权限（chmod go-w %3），再重新打开Qiv浏览器。";
    static constexpr const char* removeAccessList =
        "请去掉它的访问控制列表（setfacl -b %3），再重新打开Qiv浏览器。";

    struct Row {
        WebEngineModuleFile::Problem::Kind kind;
        const char* problem;
        // What the user can do; none where nothing helps.
        const char* advice;
    };
    using Kind = WebEngineModuleFile::Problem::Kind;
    static constexpr Row rows[] = {
        {Kind::Missing, "找不到网页引擎模块（%1）。", reinstall},
        {Kind::Untrusted, "“%1”属于其他用户，为安全起见，没有载入其中的网页引擎模块。", nullptr},
        {Kind::Writable, "“%1”可被其他用户（%2）改写，为安全起见，没有载入其中的网页引擎模块。", removeWrite},
        {Kind::WritableThroughAccessList, "“%1”可被其他用户（%2）改写，为安全起见，没有载入其中的网页引擎模块。",
         removeAccessList},
        {Kind::Empty, "网页引擎模块（%1）是空文件。", reinstall},
        {Kind::Damaged, "网页引擎模块（%1）已损坏或不完整。", reinstall},
        {Kind::Unmarked, "网页引擎模块（%1）已损坏或不完整。", reinstall},
        {Kind::OtherBuild, "网页引擎模块（%1）与正在运行的程序不是同一次构建，程序可能刚刚更新。", reopen},
        {Kind::NotLoadable, "网页引擎模块（%1）无法载入。", reinstall},
        {Kind::NoEntry, "网页引擎模块（%1）已损坏或不完整。", reinstall},
    };
};

}  // namespace qiv
