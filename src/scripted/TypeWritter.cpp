/*
 * Types out a fixed phrase between two given strings by rewriting the label on its own object
 * after each timed wait.
 */
#include "scripted/TypeWritter.h"

#include "platform/core/GameObject.h"
#include "platform/core/Reflect.h"
#include "platform/ui/Text.h"

hp::Sequence TypeWritter::texttobe(std::string firstname, std::string Destination) {
    FullText = "wants to go";
    // The inclusive bound gives 12 steps for the 11 characters, from the empty prefix to the whole
    // phrase.
    for (size_t i = 0; i <= FullText.size(); ++i) {
        currentText = FullText.substr(0, i);
        if (auto* label = GetComponent<hp::Text>()) label->text = firstname + currentText + Destination;
        co_await hp::WaitSeconds(delay);
    }
}

HP_REFLECT(TypeWritter)
    .field("delay", &TypeWritter::delay)
    .field("FullText", &TypeWritter::FullText)
    .field("currentText", &TypeWritter::currentText)
    .field("panal", &TypeWritter::panal);
