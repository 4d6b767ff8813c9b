#include "AccountFeature/Center/AccountChannelModel.h"

#include "AccountFeature/Center/AccountCenterSupport.h"
#include "AccountFeature/Presentation/AccountServerCodes.h"
#include "AccountFeature/Presentation/AccountStrings.h"

#include <QtCore/QPointer>

#include <memory>

namespace qiv {

using accountcenter::Ended;
using accountcenter::isCancellation;

AccountChannelModel::AccountChannelModel(AccountSession& session, QObject* parent)
    : QObject(parent), session_(session), state_([this] { Q_EMIT changed(); }) {
    connect(&session_, &AccountSession::changed, this, &AccountChannelModel::sessionChanged);
}

AccountChannelModel::~AccountChannelModel() {
    readTask_.cancel();
    writeTask_.cancel();
}

void AccountChannelModel::sessionChanged() {
    // A new sign-in, the session's work, a pending quit or a sign-out all change the owner.
    const std::optional<Owner> owner = visible_ ? liveOwner() : std::nullopt;
    if (owner == owner_) return;
    replaceOwner(owner);
    if (owner) reloadLater();
}

std::optional<AccountChannelModel::Owner> AccountChannelModel::liveOwner() const {
    const std::optional<UserProfile> signedIn = session_.profile();
    if (!signedIn) return std::nullopt;
    const AccountSession::State& s = session_.state();
    if (s.isWorking || s.terminationPending) return std::nullopt;
    const auto& scopeOf = session_.services().channelScope;
    if (!scopeOf) return std::nullopt;
    std::optional<ChannelRequestScope> scope = scopeOf();
    if (!scope || scope->accountId != signedIn->uid) return std::nullopt;
    return Owner{signedIn->uid, s.authenticationGeneration, std::move(*scope)};
}

void AccountChannelModel::replaceOwner(std::optional<Owner> owner) {
    generation_.advance();
    readTask_.cancel();
    writeTask_.cancel();
    readTask_ = {};
    writeTask_ = {};
    owner_ = std::move(owner);
    state_.set(State{});
}

bool AccountChannelModel::synchronizeOwner(bool reload) {
    std::optional<Owner> next = visible_ ? liveOwner() : std::nullopt;
    if (next == owner_) return false;
    const bool hasOwner = next.has_value();
    replaceOwner(std::move(next));
    if (reload && hasOwner) reloadLater();
    return true;
}

bool AccountChannelModel::isCurrent(const Owner& owner, Generation::Value generation) const {
    return visible_ && owner_ == owner && liveOwner() == owner && generation_.isCurrent(generation);
}

void AccountChannelModel::reloadLater() {
    const QPointer<AccountChannelModel> self(this);
    spawn(
        [self]() -> QCoro::Task<void> {
            if (self) co_await self->load();
        },
        this);
}

bool AccountChannelModel::available() const {
    return static_cast<bool>(session_.services().channelInfo);
}

bool AccountChannelModel::canBind() const {
    if (!visible_ || !owner_ || state_->busy || !state_->code.isEmpty()) return false;
    if (!session_.services().channelBind) return false;
    return liveOwner() == owner_;
}

void AccountChannelModel::setInput(const QString& text) {
    state_.mutate([&](State& s) { s.input = text; });
}

QCoro::Task<void> AccountChannelModel::pageAppeared() {
    visible_ = true;
    synchronizeOwner(false);
    co_await load();
}

void AccountChannelModel::pageDisappeared() {
    visible_ = false;
    replaceOwner(std::nullopt);
}

QCoro::Task<void> AccountChannelModel::load() {
    if (!visible_) co_return;
    synchronizeOwner(false);
    if (state_->busy || !owner_) co_return;
    if (!session_.services().channelInfo) co_return;
    const Generation::Value generation = generation_.advance();
    readTask_.cancel();
    state_.mutate([](State& s) {
        s.loading = true;
        s.message.clear();
    });
    co_await run(Request::Read, *owner_, generation, QString());
}

QCoro::Task<void> AccountChannelModel::bind() {
    if (!visible_) co_return;
    if (synchronizeOwner(true)) co_return;
    if (!canBind() || !session_.services().channelBind) co_return;
    const Owner owner = *owner_;
    const QString code = state_->input.trimmed();
    if (code.isEmpty()) {
        state_.mutate([](State& s) { s.message = AccountStrings::channelCodeMissing(); });
        co_return;
    }
    const Generation::Value generation = generation_.advance();
    readTask_.cancel();
    readTask_ = {};
    state_.mutate([](State& s) {
        s.loading = false;
        s.busy = true;
        s.message.clear();
    });
    co_await run(Request::Bind, owner, generation, code);
}

QCoro::Task<void> AccountChannelModel::run(Request kind, Owner owner, Generation::Value generation, QString code) {
    const QPointer<AccountChannelModel> self(this);
    auto ended = std::make_shared<Ended<std::string>>();
    const TaskHandle request = spawn(
        [self, kind, owner, generation, code, ended](CancelToken token) -> QCoro::Task<void> {
            try {
                token.throwIfCancelled();
                if (!self || !self->isCurrent(owner, generation)) throw DomainError::sessionChanged();
                const AccountServices& services = self->session_.services();
                if (kind == Request::Read) {
                    ended->value = co_await services.channelInfo(owner.requestScope, token);
                } else {
                    ended->value = co_await services.channelBind(owner.requestScope, accountFormText(code), token);
                }
            } catch (...) {
                ended->failure = std::current_exception();
            }
        },
        this);
    (kind == Request::Read ? readTask_ : writeTask_) = request;
    co_await request.join();
    if (!self) co_return;

    const bool current = isCurrent(owner, generation);
    if (!current) synchronizeOwner(true);
    state_.mutate([&](State& s) {
        if (current && ended->value) {
            s.code = QString::fromStdString(*ended->value);
            if (kind == Request::Bind) s.message = AccountStrings::channelBound();
        } else if (current) {
            const std::exception_ptr failure = ended->failure;
            // Neither value nor failure: cancelled before it ran.
            const bool silent = !failure || isCancellation(failure) ||
                                DomainError::wrap(failure).kind() == DomainError::Kind::SessionChanged;
            if (!silent) {
                s.message =
                    kind == Request::Read ? AccountStrings::channelReadFailed() : AccountStrings::channelBindFailed();
            }
        }
        if (isCurrent(owner, generation)) (kind == Request::Read ? s.loading : s.busy) = false;
    });
    if (isCurrent(owner, generation)) (kind == Request::Read ? readTask_ : writeTask_) = {};
}

}  // namespace qiv
