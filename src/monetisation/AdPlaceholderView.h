#pragma once
// Shows where the outside advertising networks would put their advertisements on a desktop: while the
// simulated networks (platform/ads/AdServices.h) hold a full-screen advertisement up, `panel` is shown
// and `label` names it ("Advertisement: Unity Ads video (closes in 3 s)"); the placeholder closes itself
// after the configured seconds (`ads.placeholder_seconds`). `bannerLabel` (optional) lists the banners
// up now ("Banner: Audience Network Top"), and is empty without any. Updated every frame, whatever the
// time scale, and when the application pauses or resumes: a full-screen advertisement pauses the
// application, so while it is up the panel shows what it showed when the pause began (the window
// draws the live seconds over it). It lives on the advertising object that survives scene changes.

#include "platform/core/Behaviour.h"
#include "platform/core/Object.h"

namespace hp {
class GameObject;
class Text;
}  // namespace hp

class AdPlaceholderView : public hp::Behaviour {
public:
    hp::Ref<hp::GameObject> panel;  ///< full-screen panel, shown while an advertisement is up
    hp::Ref<hp::Text> label;        ///< network, kind and seconds left
    hp::Ref<hp::Text> bannerLabel;  ///< the banners up now, one per line

    void Update() override;
    void OnApplicationPause(bool paused) override;
};
