/*
 * Each construction uses six random draws, one per component of mood and emotion, while
 * personality keeps its zeros until something outside this code writes it.
 */
#include "population/agents/Psychology.h"

#include "platform/core/Reflect.h"
#include "platform/time/Random.h"

using namespace hp;

Psychology::Psychology() {
    init_Mood_Emotion();
}

void Psychology::init_Mood_Emotion() {
    mood.x = Random::value();
    mood.y = Random::value();
    mood.z = Random::value();
    emotion.x = Random::value();
    emotion.y = Random::value();
    emotion.z = Random::value();
}

HP_REFLECT(Psychology)
    .field("personality", &Psychology::personality)
    .field("mood", &Psychology::mood)
    .field("emotion", &Psychology::emotion);
