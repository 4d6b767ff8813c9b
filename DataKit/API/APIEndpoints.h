#pragma once

#include "DataKit/API/Endpoint.h"
#include "DataKit/API/ResponseEnvelope.h"
#include "DataKit/Records/AccountRecords.h"
#include "DataKit/Records/AreaRecords.h"
#include "DataKit/Records/AuthRecords.h"
#include "DataKit/Records/BrowserServiceRecords.h"
#include "DataKit/Records/ChannelRecords.h"
#include "DataKit/Records/ConfigRecords.h"
#include "DataKit/Records/ConsentRecords.h"
#include "DataKit/Records/InvitationRecords.h"
#include "DataKit/Records/NodeRecords.h"
#include "DataKit/Records/OperationsRecords.h"
#include "DataKit/Records/PasswordRecords.h"
#include "DataKit/Records/PinRecords.h"
#include "DataKit/Records/ProbeRecords.h"
#include "DataKit/Records/PromotionRecords.h"
#include "DataKit/Records/SpeedtestRecords.h"
#include "DataKit/Records/TelemetryRecords.h"
#include "DataKit/Records/TicketRecords.h"
#include "DataKit/Records/TunnelProfileRecords.h"
#include "DataKit/Records/TunnelRequestRecords.h"

#include <cstdint>
#include <optional>
#include <string>

namespace qiv {

// The backend's operations, one factory each. A factory only places its
// arguments; it does no input or output and reads no state. A path value that
// cannot be encoded makes an endpoint whose URL cannot be built, so nothing is
// sent for it.
namespace APIEndpoints {

using OptionalText = std::optional<std::string>;

Endpoint<TokenPairDTO> refresh(RefreshRequestDTO body, bool broadcastsSessionEvents, OptionalText sessionFingerprint);
Endpoint<ChannelDTO> getChannel();
Endpoint<ChannelDTO> bindChannel(ChannelBindDTO body, OptionalText accountId);
Endpoint<HealthDTO> health();
Endpoint<AuthResultDTO> deviceAuth(DeviceAuthRequestDTO body);
Endpoint<AuthResultDTO> login(LoginRequestDTO body);
Endpoint<EmptyData> requestPasswordReset(PasswordResetRequestDTO body);
Endpoint<AuthResultDTO> confirmPasswordReset(PasswordResetConfirmRequestDTO body);
Endpoint<EmptyData> logout();
Endpoint<UserProfileDTO> getMe();
Endpoint<EmptyData> deleteAccount();
Endpoint<UserProfileDTO> bindEmail(BindEmailRequestDTO body);
Endpoint<DeviceListDTO> listDevices();
Endpoint<EmptyData> kickDevice(const std::string& deviceId);
Endpoint<NodeCatalogDTO> getNodeCatalog();
Endpoint<NodeAreasDTO> getNodeAreas(const std::string& countryCode);
Endpoint<EmptyData> sendEmailBindCode(EmailBindCodeRequestDTO body);
Endpoint<EmptyData> changePassword(ChangePasswordRequestDTO body);
Endpoint<ConsentStateDTO> recordConsents(ConsentRequestDTO body, OptionalText accountId);
Endpoint<ConsentStateDTO> getConsents(OptionalText accountId);
Endpoint<PinNodeResultDTO> pinNode(PinNodeRequestDTO body);
Endpoint<EmptyData> unpinNode();
Endpoint<TunnelProfileDTO> getTunnelProfile(TunnelProfileRequestDTO body, OptionalText accountId);
Endpoint<ProbeTargetsDTO> getProbeTargets();
Endpoint<ExitIPDTO> getExitIP(OptionalText host);
Endpoint<SpeedtestServerListDTO> getSpeedtestServers(OptionalText nodeId, OptionalText routingMode);
Endpoint<OperationsContentPageDTO> getOperationsContent(const std::string& kind, OptionalText after);
Endpoint<OperationsNoticeReadResultDTO> readOperationsNotice(const std::string& noticeId,
                                                             const std::string& idempotencyKey);
Endpoint<OperationsTicketPageDTO> listOperationsTickets(OptionalText after);
Endpoint<OperationsTicketWriteResultDTO> writeOperationsTicket(OperationsTicketWriteRequestDTO body,
                                                               const std::string& idempotencyKey);
Endpoint<OperationsInviteDTO> getOperationsInvite();
Endpoint<OperationsInviteClaimResultDTO> claimOperationsInvite(const std::string& idempotencyKey);
Endpoint<OperationsInviteBindResultDTO> bindOperationsInvite(OperationsInviteBindRequestDTO body,
                                                             const std::string& idempotencyKey);
Endpoint<PromotionsDTO> getPromotions(OptionalText ifNoneMatch);
Endpoint<PromotionAssetDTO> getPromotionAsset(const std::string& id);
Endpoint<BrowserAssistResultDTO> browserAssist(BrowserAssistRequestDTO body, OptionalText accountId,
                                               std::optional<SessionGeneration> generation);
Endpoint<BrowserSearchResultDTO> browserSearch(BrowserSearchRequestDTO body, const std::string& accountId,
                                               std::optional<SessionGeneration> generation);
Endpoint<BrowserSuggestResultDTO> browserSuggest(BrowserSuggestRequestDTO body, const std::string& accountId,
                                                 std::optional<SessionGeneration> generation);
Endpoint<ConfigSnapshotDTO> getConfig(OptionalText ifNoneMatch);
Endpoint<EventBatchResultDTO> postEvents(EventBatchDTO body, OptionalText accountId);

}  // namespace APIEndpoints
}  // namespace qiv
