#pragma once

#include <exception>

namespace qiv {

// Thrown when the search service's reply cannot be trusted.
class BrowserSearchFailure : public std::exception {
public:
    enum class Kind {
        InvalidResponse,
    };

    static BrowserSearchFailure invalidResponse() { return BrowserSearchFailure(Kind::InvalidResponse); }

    Kind kind() const noexcept { return kind_; }
    const char* what() const noexcept override { return "搜索服务返回的结果无效"; }

    bool operator==(const BrowserSearchFailure& other) const noexcept { return kind_ == other.kind_; }

private:
    explicit BrowserSearchFailure(Kind kind) : kind_(kind) {}

    Kind kind_;
};

}  // namespace qiv
