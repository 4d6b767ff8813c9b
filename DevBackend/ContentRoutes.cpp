#include "CoreKit/Hex.h"
#include "CoreKit/JSONCoding.h"
#include "CoreKit/Unicode.h"
#include "DevBackend/BackendState.h"

#include <algorithm>
#include <charconv>

// Operations content with paging, notices, tickets, invitations and
// promotions with their assets.
namespace qiv::devbackend {

namespace {

using State = DevBackend::State;
using Auth = Route::Auth;
using Signing = Route::Signing;

constexpr std::size_t maxTicketMessages = 20;
// Unicode scalars, as the client counts them.
constexpr std::size_t maxTicketTitle = 200;
constexpr std::size_t maxTicketText = 2500;

// A cursor is the position of the next item, "p" and decimal digits.
std::size_t pageStart(const Call& call, std::size_t total) {
    const std::string after = queryValue(call.request, "after");
    if (after.empty()) return 0;
    std::size_t position = 0;
    const auto [end, error] = std::from_chars(after.data() + 1, after.data() + after.size(), position);
    if (after.front() != 'p' || error != std::errc() || end != after.data() + after.size() || position > total) {
        throw Refusal{1002, "after"};
    }
    return position;
}

json page(const Call& call, const json& all, std::size_t size) {
    const std::size_t from = pageStart(call, all.size());
    json items = json::array();
    for (std::size_t i = from; i < std::min(from + size, all.size()); ++i) items.push_back(all.at(i));
    const std::size_t next = from + items.size();
    return {{"items", items}, {"next_cursor", next < all.size() ? "p" + std::to_string(next) : ""}};
}

json getOperationsContent(State& state, Call& call) {
    const std::string kind = pathParameter(call, "/app/v1/operations/content/");
    const json& content = state.operations.at("content");
    if (!content.contains(kind)) throw Refusal{1002, "kind"};
    json all = content.at(kind);
    if (kind == "notices") {
        for (json& item : all) item["data"]["read"] = call.account->readNotices.contains(item.at("id"));
    }
    return page(call, all, static_cast<std::size_t>(state.pageSize));
}

json readOperationsNotice(State& state, Call& call) {
    std::string id = pathParameter(call, "/app/v1/operations/notices/");
    if (id.size() <= 5 || id.substr(id.size() - 5) != "/read") throw Refusal{1000, "path"};
    id.resize(id.size() - 5);
    const json& notices = state.operations.at("content").at("notices");
    const bool known =
        std::any_of(notices.begin(), notices.end(), [&](const json& item) { return item.at("id") == id; });
    if (!known) throw Refusal{3920, std::nullopt};
    call.account->readNotices.insert(id);
    return {{"read", true}};
}

json listOperationsTickets(State& state, Call& call) {
    return page(call, call.account->tickets, static_cast<std::size_t>(state.pageSize));
}

json writeOperationsTicket(State& state, Call& call) {
    const auto id = optionalText(call.body, "id");
    const auto title = optionalText(call.body, "title");
    const std::string text = requiredText(call.body, "text");
    if (unicode::scalarCount(text) > maxTicketText) throw Refusal{1002, "too_long"};
    if (title && unicode::scalarCount(*title) > maxTicketTitle) throw Refusal{1002, "too_long"};
    const std::string at = JSONCoding::formatDate(call.now);
    json& tickets = call.account->tickets;
    if (id) {
        const auto ticket =
            std::find_if(tickets.begin(), tickets.end(), [&](const json& item) { return item.at("id") == *id; });
        if (ticket == tickets.end()) throw Refusal{3910, std::nullopt};
        json& messages = (*ticket)["data"]["messages"];
        if (messages.size() >= maxTicketMessages) throw Refusal{3911, std::nullopt};
        messages.push_back({{"role", "user"}, {"text", text}, {"at", at}});
        (*ticket)["version"] = ticket->value("version", 1) + 1;
        (*ticket)["updated_at"] = at;
        (*ticket)["data"]["status"] = "open";
        return {{"id", *id}, {"status", "open"}};
    }
    if (!title || title->empty()) throw Refusal{1002, "title"};
    const std::string newId = "t-" + Hex::random(6);
    json ticket = {{"id", newId},
                   {"version", 1},
                   {"updated_at", at},
                   {"data",
                    {{"title", *title},
                     {"status", "open"},
                     {"messages",
                      {{{"role", "user"}, {"text", text}, {"at", at}},
                       {{"role", "support"}, {"text", state.operations.at("ticket_auto_reply")}, {"at", at}}}}}}};
    tickets.insert(tickets.begin(), ticket);
    return {{"id", newId}, {"status", "open"}};
}

json getOperationsInvite(State& state, Call& call) {
    const std::int64_t invited =
        static_cast<std::int64_t>(std::count_if(state.accounts.begin(), state.accounts.end(), [&](const auto& entry) {
            return entry.second.invitedBy == call.account->uid;
        }));
    const std::int64_t cap = state.invite.at("count_cap");
    return {{"code", call.account->inviteCode},
            {"invited_count", std::min(invited, cap)},
            {"count_capped", invited > cap},
            {"campaigns", state.operations.at("content").at("campaigns")}};
}

json bindOperationsInvite(State& state, Call& call) {
    const std::string code = requiredText(call.body, "code");
    if (call.account->inviteCode == code) throw Refusal{3802, std::nullopt};
    if (call.account->invitedBy) throw Refusal{3803, std::nullopt};
    const auto inviter = std::find_if(state.accounts.begin(), state.accounts.end(),
                                      [&](const auto& entry) { return entry.second.inviteCode == code; });
    if (inviter == state.accounts.end()) throw Refusal{3801, std::nullopt};
    const auto window = std::chrono::hours(24 * state.invite.at("bind_window_days").get<std::int64_t>());
    if (call.now - call.account->createdAt > window) throw Refusal{3805, std::nullopt};
    call.account->invitedBy = inviter->first;
    return {{"bound", true}};
}

json claimOperationsInvite(State& state, Call& call) {
    const bool eligible = call.account->invitedBy.has_value() && !call.account->rewardClaimed;
    if (!eligible) return {{"awarded_seconds", 0}};
    call.account->rewardClaimed = true;
    return {{"awarded_seconds", state.invite.at("reward_seconds")}};
}

json getPromotions(State& state, Call&) {
    return state.promotions;
}

json getPromotionAsset(State& state, Call& call) {
    const std::string id = pathParameter(call, "/app/v1/promotions/assets/");
    if (!state.assets.contains(id)) throw Refusal{1000, "asset"};
    return state.assets.at(id);
}

}  // namespace

bool addSupportReply(DevBackend::State& state, const std::string& ticketId, const std::string& text) {
    for (auto& [uid, account] : state.accounts) {
        for (json& ticket : account.tickets) {
            if (ticket.at("id") != ticketId) continue;
            const std::string at = JSONCoding::formatDate(state.clock.now());
            ticket["data"]["messages"].push_back({{"role", "support"}, {"text", text}, {"at", at}});
            ticket["version"] = ticket.value("version", 1) + 1;
            ticket["updated_at"] = at;
            ticket["data"]["status"] = "answered";
            return true;
        }
    }
    return false;
}

void addContentRoutes(std::vector<Route>& routes) {
    routes.push_back({"getOperationsContent", "GET", "/app/v1/operations/content/", true, Auth::Required,
                      Signing::Always, false, false, getOperationsContent});
    routes.push_back({"readOperationsNotice", "POST", "/app/v1/operations/notices/", true, Auth::Required,
                      Signing::Always, true, false, readOperationsNotice, /*anyJSONBody=*/true});
    routes.push_back({"listOperationsTickets", "GET", "/app/v1/operations/tickets", false, Auth::Required,
                      Signing::Always, false, false, listOperationsTickets});
    routes.push_back({"writeOperationsTicket", "POST", "/app/v1/operations/tickets", false, Auth::Required,
                      Signing::Always, true, false, writeOperationsTicket, /*anyJSONBody=*/false,
                      /*keyBindsBody=*/true});
    routes.push_back({"getOperationsInvite", "GET", "/app/v1/operations/invite", false, Auth::Required, Signing::Always,
                      false, false, getOperationsInvite});
    routes.push_back({"claimOperationsInvite", "POST", "/app/v1/operations/invite/claim", false, Auth::Required,
                      Signing::Always, true, false, claimOperationsInvite, /*anyJSONBody=*/true});
    routes.push_back({"bindOperationsInvite", "POST", "/app/v1/operations/invite/bind", false, Auth::Required,
                      Signing::Always, true, false, bindOperationsInvite});
    routes.push_back({"getPromotions", "GET", "/app/v1/promotions", false, Auth::Required, Signing::Always, false, true,
                      getPromotions});
    routes.push_back({"getPromotionAsset", "GET", "/app/v1/promotions/assets/", true, Auth::Required, Signing::Always,
                      false, false, getPromotionAsset});
}

}  // namespace qiv::devbackend
