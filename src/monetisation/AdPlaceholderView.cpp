/*
 * Mirrors the state of the current advertising services into a panel and two texts. Update asks
 * the services afresh on each call and keeps nothing between calls, and OnApplicationPause runs
 * the same refresh. Missing services count as no advertisement and no banners.
 */
#include "monetisation/AdPlaceholderView.h"

#include <fmt/format.h>

#include <cmath>

#include "platform/ads/AdServices.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflect.h"
#include "platform/ui/Text.h"

namespace {
const char* positionText(hp::BannerPosition p) {
    switch (p) {
        case hp::BannerPosition::Top:
            return "Top";
        case hp::BannerPosition::Bottom:
            return "Bottom";
        case hp::BannerPosition::TopCenter:
            return "TopCenter";
        case hp::BannerPosition::BottomCenter:
            return "BottomCenter";
        case hp::BannerPosition::Custom:
            return "Custom";
    }
    return "?";
}
}  // namespace

void AdPlaceholderView::Update() {
    hp::AdServices* s = hp::AdServices::current();
    auto shown = s ? s->placeholder() : std::nullopt;
    // SetActive is called only when the wanted state differs from the present one, not on each
    // frame.
    if (panel && panel->activeSelf() != shown.has_value()) panel->SetActive(shown.has_value());
    // Rounding up keeps the countdown from reading 0 early: 2.1 seconds left shows as 3, 0.4 as 1.
    if (shown && label)
        label->text =
            fmt::format("Advertisement: {} {} (closes in {:.0f} s)", hp::displayName(shown->network),
                        hp::displayName(shown->kind), std::ceil(shown->secondsLeft));
    // Assigned even when empty, so the line of a banner that has gone is cleared.
    if (bannerLabel) {
        std::string lines;
        if (s)
            for (const hp::AdBanner& b : s->banners())
                lines += fmt::format("{}Banner: {} {}", lines.empty() ? "" : "\n", hp::displayName(b.network),
                                     positionText(b.position));
        bannerLabel->text = lines;
    }
}

void AdPlaceholderView::OnApplicationPause(bool) {
    Update();
}

HP_REFLECT(AdPlaceholderView)
    .field("panel", &AdPlaceholderView::panel)
    .field("label", &AdPlaceholderView::label)
    .field("bannerLabel", &AdPlaceholderView::bannerLabel);
