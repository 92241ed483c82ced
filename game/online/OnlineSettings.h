#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "game/online/InternetConnectionStatus.h"

#include <string>

namespace quillory {

// The online multiplayer's version numbers, fetchable from the game's data server; the
// energy-refill popup reads the Android one. Nothing starts a fetch, so the numbers stay as the
// scene sets them unless getOnlineSettings is called.
class OnlineSettings : public engine::Component, public InternetConnectionStatus::Listener {
public:
    int mpVersionIOS = 1;
    int mpVersionAndroid = 1;
    bool gettingData = false;

    static void Describe(engine::FieldList<OnlineSettings>& f);
    // The data script's address (the service addresses' "dataServer").
    static std::string GET_DATA_SERVER_HOSTNAME();

    void Start() override;
    void getOnlineSettings();
    // Takes a data answer's body; a body that is not a JSON object changes nothing.
    void ReadAnswer(const std::string& body);

    void InternetConnectionChanged(bool, bool) override {}
    void DovetrixServerOnlineChanged(bool, bool) override {}
    void InternetReachabilityChanged(engine::NetworkReachability, engine::NetworkReachability) override {}
};

} // namespace quillory
