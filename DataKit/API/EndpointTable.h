#pragma once

#include "DataKit/API/Endpoint.h"

// The backend's operations, one row each: the fixed facts every call of the
// operation shares. The factories (DataKit/API/Endpoints/) add what a call carries.
namespace qiv::EndpointTable {

extern const EndpointDescription refresh;
extern const EndpointDescription getChannel;
extern const EndpointDescription bindChannel;
extern const EndpointDescription health;
extern const EndpointDescription deviceAuth;
extern const EndpointDescription login;
extern const EndpointDescription requestPasswordReset;
extern const EndpointDescription confirmPasswordReset;
extern const EndpointDescription logout;
extern const EndpointDescription getMe;
extern const EndpointDescription deleteAccount;
extern const EndpointDescription bindEmail;
extern const EndpointDescription listDevices;
extern const EndpointDescription kickDevice;
extern const EndpointDescription getNodeCatalog;
extern const EndpointDescription getNodeAreas;
extern const EndpointDescription sendEmailBindCode;
extern const EndpointDescription changePassword;
extern const EndpointDescription recordConsents;
extern const EndpointDescription getConsents;
extern const EndpointDescription pinNode;
extern const EndpointDescription unpinNode;
extern const EndpointDescription getTunnelProfile;
extern const EndpointDescription getProbeTargets;
extern const EndpointDescription getExitIP;
extern const EndpointDescription getSpeedtestServers;
extern const EndpointDescription getOperationsContent;
extern const EndpointDescription readOperationsNotice;
extern const EndpointDescription listOperationsTickets;
extern const EndpointDescription writeOperationsTicket;
extern const EndpointDescription getOperationsInvite;
extern const EndpointDescription claimOperationsInvite;
extern const EndpointDescription bindOperationsInvite;
extern const EndpointDescription getPromotions;
extern const EndpointDescription getPromotionAsset;
extern const EndpointDescription browserAssist;
extern const EndpointDescription browserSearch;
extern const EndpointDescription browserSuggest;
extern const EndpointDescription getConfig;
extern const EndpointDescription postEvents;

}  // namespace qiv::EndpointTable
