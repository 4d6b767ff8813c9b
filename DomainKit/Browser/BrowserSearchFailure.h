#pragma once

#include <exception>

namespace qiv {

// A search reply the browser must not use.
class BrowserSearchFailure : public std::exception {
public:
    enum class Kind {
        InvalidResponse,  // the reply breaks the service's limits or names an unusable address
    };

    static BrowserSearchFailure invalidResponse() { return BrowserSearchFailure(Kind::InvalidResponse); }

    Kind kind() const noexcept { return kind_; }
    const char* what() const noexcept override { return "搜索服务返回的结果无效"; }

    bool operator==(const BrowserSearchFailure& other) const noexcept { return kind_ == other.kind_; }

private:
    explicit BrowserSearchFailure(Kind kind) noexcept : kind_(kind) {}

    Kind kind_;
};

}  // namespace qiv
