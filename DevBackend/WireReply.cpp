#include "DevBackend/WireReply.h"

#include <array>

namespace qiv::devbackend {

namespace {

// The service's codes with the status each is sent with. Session-ending codes
// are 401 or 403; business refusals are 4xx with the code deciding.
const std::array kTable{
    WireError{1000, 400, "请求参数不合法"},
    WireError{1001, 400, "请求体不是合法 JSON"},
    WireError{1002, 422, "字段校验失败"},
    WireError{1003, 400, "缺少客户端公共请求头"},
    WireError{1004, 413, "请求体过大"},
    WireError{2000, 401, "未登录"},
    WireError{2001, 401, "访问令牌已过期"},
    WireError{2002, 401, "访问令牌无效"},
    WireError{2003, 401, "登录已失效，请重新登录"},
    WireError{2004, 401, "缺少签名"},
    WireError{2005, 401, "签名无效"},
    WireError{2006, 401, "设备时间偏差过大"},
    WireError{2007, 409, "重复请求"},
    WireError{2008, 403, "本机已下线（账号可能已在其他设备登录），请重新登录"},
    WireError{2009, 403, "账号已被封禁"},
    WireError{2010, 403, "无权限"},
    WireError{2011, 429, "操作过于频繁，请稍后再试"},
    WireError{2012, 426, "当前版本过低，请升级"},
    WireError{3001, 409, "该邮箱已注册"},
    WireError{3002, 401, "邮箱或密码错误"},
    WireError{3003, 403, "暂未开放注册"},
    WireError{3004, 409, "登录设备数已达上限"},
    WireError{3005, 404, "设备不存在"},
    WireError{3006, 409, "不能下线当前设备"},
    WireError{3007, 422, "密码需 8-64 位且同时包含字母和数字"},
    WireError{3008, 409, "该账号已绑定邮箱"},
    WireError{3009, 409, "该设备已有账号，请使用邮箱登录"},
    WireError{3010, 409, "请先绑定邮箱再退出登录"},
    WireError{3011, 403, "当前密码不正确"},
    WireError{3012, 422, "验证码不正确或已失效"},
    WireError{3013, 409, "该账号尚未设置密码，请先绑定邮箱"},
    WireError{3301, 404, "节点不存在"},
    WireError{3303, 503, "暂无可用节点"},
    WireError{3304, 409, "节点维护中，请切换其他节点"},
    WireError{3307, 409, "固定的服务器暂不可用，请改选或自动连接"},
    WireError{3308, 404, "尚未固定服务器"},
    WireError{3501, 413, "单批事件过多"},
    WireError{3801, 422, "邀请码无效"},
    WireError{3802, 422, "不能填写自己的邀请码"},
    WireError{3803, 409, "已绑定其他邀请人"},
    WireError{3804, 403, "当前账号不符合绑定邀请的条件"},
    WireError{3805, 409, "已超过可填写邀请码的期限"},
    WireError{3806, 409, "邀请活动未开放或已结束"},
    WireError{3910, 404, "工单不存在"},
    WireError{3911, 409, "该工单消息已达上限，请提交新问题"},
    WireError{3912, 409, "同一幂等键的请求内容不同"},
    WireError{3920, 404, "消息不存在或已下线"},
    WireError{5000, 500, "服务器内部错误"},
    WireError{5001, 503, "服务暂不可用"},
    WireError{5002, 504, "服务超时"},
};

ServerReply jsonReply(int status, const nlohmann::json& body) {
    return ServerReply{status, {{"Content-Type", "application/json; charset=utf-8"}}, body.dump(), {}, {}, {}};
}

}  // namespace

WireError wireError(std::int64_t code) {
    for (const WireError& row : kTable) {
        if (row.code == code) return row;
    }
    return WireError{code, 500, "未知错误"};
}

ServerReply okReply(const nlohmann::json& data, const std::string& requestId) {
    return jsonReply(200, {{"code", 0},
                           {"msg", "ok"},
                           {"request_id", requestId},
                           {"data", data.is_null() ? nlohmann::json::object() : data}});
}

ServerReply failureReply(std::int64_t code, const std::string& requestId, const std::optional<std::string>& reason) {
    const WireError row = wireError(code);
    nlohmann::json data = nullptr;
    if (reason) data = {{"details", {{"reason", *reason}}}};
    return jsonReply(row.httpStatus, {{"code", code}, {"msg", row.message}, {"request_id", requestId}, {"data", data}});
}

}  // namespace qiv::devbackend
