#pragma once

#include "SettingsFeature/Services/SettingsServices.h"

namespace qiv {

class APIClient;
class ConsentUploader;

// The settings area's data sources over the data stack's objects, which must
// outlive every copy of the result.
namespace SettingsDataAssembly {

// New operations and assist repositories over `client`; the report functions
// hand each decision to the uploader and return once it is queued.
SettingsDataSources live(APIClient& client, ConfigRepository& config, DataSharingConsentStore& consents,
                         ConsentUploader& uploader);

}  // namespace SettingsDataAssembly

}  // namespace qiv
