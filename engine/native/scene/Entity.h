#pragma once

#include "scene/Transform.h"

namespace Vantorel {

// A native entity: override the hooks to give it behaviour.
class Entity {
  public:
    virtual ~Entity() {}
    // Called once, by the first Scene::Start, for entities present then.
    virtual void OnStart() {}
    // Called by every Scene::Update with its argument unchanged.
    virtual void OnUpdate(float deltaSeconds) { (void)deltaSeconds; }

    Transform transform;
};

} // namespace Vantorel
