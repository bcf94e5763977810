#include "scene/Scene.h"

namespace Vantorel {

// Both walks visit the entities present when the walk began. They go by index,
// not iterator, so a hook that creates an entity (growing the list) cannot
// leave the walk on freed storage; the new entity waits for the next walk.

void Scene::Start()
{
    if (hasStarted)
        return;
    const std::size_t count = entities.size();
    for (std::size_t i = 0; i < count; ++i)
        entities[i]->OnStart();
    hasStarted = true;
}

void Scene::Update(float deltaSeconds)
{
    const std::size_t count = entities.size();
    for (std::size_t i = 0; i < count; ++i)
        entities[i]->OnUpdate(deltaSeconds);
}

} // namespace Vantorel
