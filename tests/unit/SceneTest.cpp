/*
 * Checks how a Scene creates, starts, updates and destroys its entities. A recording entity
 * appends a line to one shared list for its hooks and its destructor, and the tests compare that
 * list with the exact sequence they expect, so both order and number of calls count. The fixture
 * empties the list and resets the id counter before each test, which makes ids run from 0 in
 * creation order. A second helper entity creates more entities from inside its hooks, to test
 * growth during a walk.
 */
#include "scene/Scene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Vantorel;

namespace {

std::vector<std::string> calls;

class Recorder : public Entity {
public:
    Recorder() : id(nextId++) {}
    void OnStart() override { calls.push_back("start " + std::to_string(id)); }
    // std::to_string writes a float with six decimals, so 0.5f is recorded as "0.500000".
    void OnUpdate(float delta) override { calls.push_back("update " + std::to_string(id) + " " + std::to_string(delta)); }
    ~Recorder() override { calls.push_back("destroy " + std::to_string(id)); }

    static inline int nextId = 0;
    int id;
};

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        calls.clear();
        Recorder::nextId = 0;
    }
};

} // namespace

TEST_F(SceneTest, NewEntityHasTheDefaultTransform)
{
    Scene scene;
    const Entity* entity = scene.CreateEntity();
    EXPECT_EQ(entity->transform.x, 0.0f);
    EXPECT_EQ(entity->transform.y, 0.0f);
    EXPECT_EQ(entity->transform.scaleX, 1.0f);
    EXPECT_EQ(entity->transform.scaleY, 1.0f);
    EXPECT_EQ(entity->transform.rotation, 0.0f);
    EXPECT_EQ(typeid(*entity), typeid(Entity)); // the plain form makes a plain Entity
    EXPECT_EQ(Transform{}.scaleX, 1.0f);
}

TEST_F(SceneTest, StartRunsOnceInCreationOrder)
{
    Scene scene;
    scene.CreateEntity<Recorder>();
    scene.CreateEntity<Recorder>();
    EXPECT_FALSE(scene.HasStarted());
    scene.Start();
    scene.Start();
    EXPECT_TRUE(scene.HasStarted());
    EXPECT_EQ(calls, (std::vector<std::string>{"start 0", "start 1"}));
}

TEST_F(SceneTest, LateEntityGetsUpdatesButNoStart)
{
    Scene scene;
    scene.CreateEntity<Recorder>();
    scene.Start();
    scene.CreateEntity<Recorder>();
    // The second Start does nothing once the scene has started, so "start 1" never appears in the
    // expected list.
    scene.Start();
    scene.Update(0.5f);
    EXPECT_EQ(calls, (std::vector<std::string>{"start 0", "update 0 0.500000", "update 1 0.500000"}));
}

TEST_F(SceneTest, UpdateRunsBeforeStartAndPassesTheValueUnchanged)
{
    Scene scene;
    scene.CreateEntity<Recorder>();
    scene.Update(-3.0f);
    EXPECT_EQ(calls, (std::vector<std::string>{"update 0 -3.000000"}));
    EXPECT_FALSE(scene.HasStarted());
}

TEST_F(SceneTest, EmptySceneStartsAndUpdatesNothing)
{
    Scene scene;
    scene.Start();
    scene.Update(1.0f);
    EXPECT_TRUE(scene.HasStarted());
    EXPECT_TRUE(calls.empty());
}

TEST_F(SceneTest, PointersStayValidAsTheSceneGrows)
{
    Scene scene;
    Entity* first = scene.CreateEntity();
    first->transform.x = 42.0f;
    std::vector<Entity*> all{first};
    // With 10000 additions, entities stored by value in a growing vector would be moved, and first
    // would dangle.
    for (int i = 0; i < 10000; ++i)
        all.push_back(scene.CreateEntity());
    EXPECT_EQ(first->transform.x, 42.0f);
    all.back()->transform.y = 7.0f;
    EXPECT_EQ(all.back()->transform.y, 7.0f);
    EXPECT_EQ(all[5000]->transform.scaleY, 1.0f);
}

TEST_F(SceneTest, DestroyingTheSceneDestroysEveryEntityThroughItsType)
{
    {
        Scene scene;
        scene.CreateEntity<Recorder>();
        // A plain Entity records nothing and takes no id, so the second Recorder is number 1.
        scene.CreateEntity();
        scene.CreateEntity<Recorder>();
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"destroy 0", "destroy 1"}));
}

namespace {

// Creates one more entity from inside its own hooks.
class Spawner : public Entity {
public:
    // The null default lets CreateEntity build it without arguments; scene must be set before a
    // hook runs, because Spawn dereferences it.
    explicit Spawner(Scene* owner = nullptr) : scene(owner) {}
    void OnStart() override { Spawn(); }
    void OnUpdate(float) override { Spawn(); }
    void Spawn()
    {
        for (int i = 0; i < 100; ++i)
            scene->CreateEntity<Recorder>();
    }
    Scene* scene;
};

} // namespace

TEST_F(SceneTest, EntitiesCreatedDuringAWalkWaitForTheNextWalk)
{
    Scene scene;
    Spawner* spawner = scene.CreateEntity<Spawner>();
    spawner->scene = &scene;
    scene.Start();   // grows the list mid-walk: the new ones are not started
    EXPECT_TRUE(calls.empty());
    scene.Update(1.0f);
    // Start made ids 0 to 99. In Update the spawner adds 100 to 199, which this walk must not
    // reach.
    EXPECT_EQ(calls.size(), 100u);  // the 100 from Start updated; the 100 new ones wait
    EXPECT_EQ(calls.front(), "update 0 1.000000");
}
