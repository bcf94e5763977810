#pragma once

// A native entity model kept for games that may one day want one: the runtime
// does not use it (it links only into its own test), and games draw through
// the C# API.
#include "scene/Entity.h"

#include <memory>
#include <type_traits>
#include <vector>

namespace Vantorel {

// Owns its entities; an entity lives, at a fixed address, until the scene is
// destroyed.
class Scene {
  public:
    // A new entity at the end of the list (a plain Entity unless a subclass is
    // named); the scene keeps ownership.
    template <class T = Entity> T* CreateEntity()
    {
        static_assert(std::is_base_of_v<Entity, T>, "a scene holds Entity types only");
        auto entity = std::make_unique<T>();
        T* const address = entity.get();
        entities.push_back(std::move(entity));
        return address;
    }

    // OnStart on every entity, the first time only.
    void Start();
    // OnUpdate on every entity, in creation order, started or not.
    void Update(float deltaSeconds);

    bool HasStarted() const { return hasStarted; }

  private:
    std::vector<std::unique_ptr<Entity>> entities;
    bool hasStarted = false;
};

} // namespace Vantorel
