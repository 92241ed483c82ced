/*
 * Runs the car's frame: power-ups, smoke, fire and sound first, then one movement step, then the
 * turret. Awake saves the tuned speeds and creates the shared sound source; Start caches the
 * body's renderers before the team look and the name tag use them, and fills the tank last. Steer
 * and Accelerate only store targets, which MovementStep takes up in Update, and Update clears the
 * steer again unless a steer button is held. The speed ratio that MovementStep leaves behind
 * drives the wheel spin at once and the engine pitch one frame later.
 */
#include "game/car/Car.h"

#include "engine/audio/AudioListenerComponent.h"
#include "engine/audio/AudioSourceComponent.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Mathf.h"
#include "engine/core/Paths.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Texture.h"
#include "engine/ui/Text.h"
#include "game/audio/MusicManager.h"
#include "game/car/CarCamera.h"
#include "game/car/ITankTarget.h"
#include "game/core/GameControllerManager.h"
#include "game/core/GameStateManager.h"
#include "game/core/IOnlineGameGui.h"
#include "game/core/ITeamGameGui.h"
#include "game/paint/MaskCamera.h"
#include "game/settings/CarPreferences.h"
#include "game/settings/GameSettings.h"

#include <cmath>
#include <filesystem>
#include <string_view>
#include <tuple>
#include <utility>

namespace quillory {

ENGINE_COMPONENT(Car);

namespace {

// The turn is multiplied on the left, so it is about the world's up axis whatever way the car
// faces.
void TurnAboutUp(engine::Transform* t, float degrees) {
    t->SetRotation(engine::Quaternion::AngleAxis(degrees, engine::Vector3::up) * t->rotation());
}

bool IsMultiplayerRound() {
    return Car::InTeamMatch();
}

} // namespace

// Without a current controller the answer is false, so the car falls back to single-player
// behaviour.
bool Car::InTeamMatch() {
    IGameController* controller = GameControllerManager::Current();
    return controller && controller->IsMultiplayer();
}

// The strings are the names authored data uses, so they must stay as they are even if a member is
// renamed. "myMaterial" fills myMaterialName, a resource name that Start turns into the material
// itself.
void Car::Describe(engine::FieldList<Car>& f) {
    f.Base<CarTuning>();
    f.Field("hitsToZeroHealth", &Car::hitsToZeroHealth)
        .Field("myGraphicsParent", &Car::myGraphicsParent)
        .Field("smokeParticles", &Car::smokeParticles)
        .Field("fireParticles", &Car::fireParticles)
        .Field("startMinMaxSize", &Car::startMinMaxSize)
        .Field("brushOffset", &Car::brushOffset)
        .Field("myMaterial", &Car::myMaterialName)
        .Field("skins", &Car::skins)
        .Field("touchingReduceTime", &Car::touchingReduceTime)
        .Field("projectilePrefab", &Car::projectilePrefab)
        .Field("projectileGrayPrefab", &Car::projectileGrayPrefab);
    // The power-up effects' parts.
    f.Field("copGraphicsParent", &Car::copGraphicsParent)
        .Field("carsGraphicsParent", &Car::carsGraphicsParent)
        .Field("particlesParent", &Car::particlesParent)
        .Field("magnetParticles", &Car::magnetParticles)
        .Field("brushUpParticles", &Car::brushUpParticles)
        .Field("turboParticles", &Car::turboParticles)
        .Field("turboShield", &Car::turboShield)
        .Field("invisibilityParticles", &Car::invisibilityParticles)
        .Field("myFrontCollider", &Car::myFrontCollider)
        .Field("myObjectCollider", &Car::myObjectCollider)
        .Field("myCollider", &Car::myCollider)
        .Field("myCollectableCollider", &Car::myCollectableCollider)
        .Field("brushSize", &Car::brushSize)
        .Field("brushPS", &Car::brushPS)
        .Field("isTank", &Car::isTank);
}

void Car::SuperSwitchData::Describe(engine::FieldList<SuperSwitchData>& f) {
    f.Field("carGraphics", &SuperSwitchData::carGraphics)
        .Field("carResourceName", &SuperSwitchData::carResourceName);
}

// The two speeds are saved before the power-ups wake, because the power-ups swap the tuning and
// these copies must hold the authored values.
void Car::Awake() {
    maxSpeedOriginal = maxSpeed;
    speedWhenSteeringOriginal = speedWhenSteering;
    brush.Awake();
    sounds3DAudioSource = AddSpatialSource();
    powerUps.Awake();
}

engine::AudioSourceComponent* Car::AddSpatialSource() {
    auto* source = gameObject->AddComponent<engine::AudioSourceComponent>();
    source->playOnAwake = false;
    source->spatialBlend = 1;
    source->rolloffMode = engine::AudioRolloffMode::Linear;
    source->minDistance = 0.5f;
    // The range is chosen once, when the source is made, so the round's controller must already be
    // current by then; a source made earlier keeps the short 35 range.
    source->maxDistance = IsMultiplayerRound() ? 100.0f : 35.0f;
    if (MusicManager* music = MusicManager::Instance()) {
        source->outputAudioMixerGroup = music->soundMixerGroup;
    }
    return source;
}

// The first call creates the source muted, and EngineSound then sets the mute each frame from
// whether the round runs. The state is recorded even when there is no MusicManager; only the clip
// is left out.
void Car::SetEngineState(EngineStateType state) {
    engineState = state;
    if (!engineAudioSource) {
        engineAudioSource = AddSpatialSource();
        engineAudioSource->mute = true;
    } else {
        engineAudioSource->mute = false;
    }
    MusicManager* music = MusicManager::Instance();
    MusicManager::SoundType sound = MusicManager::SoundType::None;
    switch (state) {
    case EngineStateType::None:
        engineAudioSource->Stop();
        return;
    case EngineStateType::Starts:
        sound = MusicManager::SoundType::CarEngineStart;
        break;
    case EngineStateType::Idle:
        sound = MusicManager::SoundType::CarEngineIdle;
        break;
    case EngineStateType::Damaged:
        sound = MusicManager::SoundType::CarEngineDamagedLoop;
        break;
    }
    if (!music) {
        return;
    }
    const MusicManager::Sound row = music->GetSound(sound);
    engineAudioSource->clip = row.audioClip;
    engineAudioSource->volume = row.volume;
    engineAudioSource->pitch = 1;
    // The start sound must not loop: EngineSound waits for it to end before it moves on to Idle.
    engineAudioSource->loop = state != EngineStateType::Starts;
    engineAudioSource->Play();
}

// Moves the engine through its states: Starts becomes Idle when the start clip has ended, and Idle
// becomes Damaged once health is used up. Nothing here leads back from Damaged, so a repaired car
// needs a SetEngineState call from elsewhere.
void Car::EngineSound(float dt) {
    // Heard only while the round runs.
    if (engineAudioSource) {
        engineAudioSource->mute = !GameStateManager::IsRunning();
    }
    switch (engineState) {
    case EngineStateType::Starts:
        if (!engineAudioSource || !engineAudioSource->isPlaying()) {
            SetEngineState(EngineStateType::Idle);
        }
        return;
    case EngineStateType::Idle:
        if (health <= 0) {
            SetEngineState(EngineStateType::Damaged);
        }
        break;
    default:
        break;
    }
    if (!engineAudioSource ||
        (engineState != EngineStateType::Idle && engineState != EngineStateType::Damaged)) {
        return;
    }
    // currentSpeed is the share of the speed limit reached in the last movement step, so standing
    // still gives pitch 1 and half the limit gives 1.5.
    engineAudioSource->pitch = currentSpeed + 1;
    if (engineState != EngineStateType::Damaged || GameStateManager::gamePaused) {
        return;
    }
    // The due time starts at 0, so the first extra sound comes on the first unpaused damaged
    // frame; each later one waits a fresh 0.5 to 2 seconds.
    engineExtraSoundTime += dt;
    if (engineExtraSoundTime >= playEngineExtraSoundAtTime) {
        if (MusicManager* music = MusicManager::Instance()) {
            music->PlayOneShotSound(sounds3DAudioSource, engine::Random::Range(0, 2) == 0
                                                             ? MusicManager::SoundType::CarEngineDamagedEXH
                                                             : MusicManager::SoundType::CarEngineDamagedGLG);
        }
        engineExtraSoundTime = 0;
        playEngineExtraSoundAtTime = engine::Random::Range(0.5f, 2.0f);
    }
}

// Fades the two tyre loops with the steer: they swell while the car turns and sink when the steer
// is under 0.05 or the car is coasting to a stop. The second channel moves faster both ways,
// rising at 0.2 against 0.04 and falling at 0.5 against 0.3. A pause halts them without touching
// their volume.
void Car::SlideSounds(float steer, float dt) {
    if (!turnSlideChannel1 || !turnSlideChannel2) {
        return;
    }
    const float C = GameSettings::DELTA_TIME_COEFF;
    if (std::fabs(steer) < 0.05f || GameStateManager::gamePaused || slowingDown) {
        if (GameStateManager::gamePaused) {
            turnSlideChannel1->Pause();
            turnSlideChannel2->Pause();
        } else {
            turnSlideChannel1->volume = std::fmax(0.0f, turnSlideChannel1->volume - 0.3f * dt * C);
            turnSlideChannel2->volume = std::fmax(0.0f, turnSlideChannel2->volume - 0.5f * dt * C);
        }
        return;
    }
    MusicManager* music = MusicManager::Instance();
    const float full1 = music ? music->GetSound(MusicManager::SoundType::TurnSlideChannel1).volume : 1.0f;
    const float full2 = music ? music->GetSound(MusicManager::SoundType::TurnSlideChannel2).volume : 1.0f;
    for (auto [channel, rise, full] :
         {std::tuple{turnSlideChannel1, 0.04f, full1}, std::tuple{turnSlideChannel2, 0.2f, full2}}) {
        // A channel that is not playing restarts from silence, so the loop fades in rather than
        // starting at its old volume.
        if (!channel->isPlaying()) {
            channel->volume = 0;
            channel->Play();
        }
        if (channel->volume < full) {
            channel->volume = std::fmin(full, channel->volume + rise * dt * C);
        }
    }
}

void Car::OnEnable() {
    myRigidbody = GetComponent<engine::Rigidbody>();
    if (myRigidbody) {
        myRigidbody->centerOfMass = engine::Vector3::zero;
    }
    // The event is static and the callback captures this car, so OnDisable has to remove it;
    // otherwise the event would call into a car that is gone. Police cars are added only while the
    // turret is running.
    policeAppearedListener = ITankTarget::policeAppeared.Add([this](engine::GameObject& police) {
        if (tankUpdate) {
            AddPoliceCar(police);
        }
    });
}

void Car::OnDisable() {
    ITankTarget::policeAppeared.Remove(policeAppearedListener);
    policeAppearedListener = 0;
}

void Car::Start() {
    MusicManager* music = MusicManager::Instance();
    for (auto [channel, sound] :
         {std::pair{&turnSlideChannel1, MusicManager::SoundType::TurnSlideChannel1},
          std::pair{&turnSlideChannel2, MusicManager::SoundType::TurnSlideChannel2}}) {
        *channel = AddSpatialSource();
        (*channel)->loop = true;
        (*channel)->volume = 0;
        if (music) {
            (*channel)->clip = music->GetSound(sound).audioClip;
        }
    }
    maskCamera = MaskCamera::Instance();
    if (!myMaterialName.empty()) {
        if (auto loaded = engine::Material::Load(myMaterialName)) {
            myMaterial = loaded.value();
        } else {
            engine::Log::Error("Car \"{}\": myMaterial: {}", gameObject->name, loaded.error());
        }
    }
    if (myMaterial) {
        myMaterial->EnableKeyword("SHADOWRT_ON");
    }
    // The renderers are cached here, ahead of SetDesaturationByTeam and AskForNameTag, which both
    // walk that list and would find it empty.
    engine::Transform* body = myGraphicsParent.Get() ? myGraphicsParent.Get() : transform;
    CacheRenderers(body->gameObject);
    powerUps.Start();
    FindBodyParts();
    if (isTank) {
        StartTank(true);
    }
    // With the default of 50 hits each one costs 0.02 health. hitsToZeroHealth must be above 0,
    // since it is the divisor.
    damageStep = 1.0f / static_cast<float>(hitsToZeroHealth);
    SetEngineState(EngineStateType::Starts);
    const bool multiplayer = IsMultiplayerRound();
    if (!multiplayer) {
        CheckCarSkin();
        isLocal = true;
    } else {
        SetDesaturationByTeam();
        // A team match rescales the tank from the authored values: a capacity of 100 with a
        // consumption of 0.5 becomes 60 * 0.25 + 35 = 50. This overwrites fuelCapacity, so it must
        // happen once only, and before currentFuel is filled from it.
        fuelCapacity = (fuelCapacity - 40) * 0.25f + fuelConsumption * 70;
        AskForNameTag();
    }
    currentFuel = fuelCapacity;
}

namespace {

// The local team match's HUD names the cars when it is there; the online match's otherwise.
ITeamGameGui* NameTagHud() {
    ITeamGameGui* current = ITeamGameGui::Current();
    if (current && !dynamic_cast<IOnlineGameGui*>(current)) {
        return current;
    }
    for (ITeamGameGui* hud : engine::Object::FindObjectsOfType<ITeamGameGui>()) {
        if (!dynamic_cast<IOnlineGameGui*>(hud)) {
            return hud;
        }
    }
    // Reached when every HUD found is an online one or there is none; the result may then be null,
    // which AskForNameTag checks.
    return current;
}

} // namespace

// Uses the nickname and colour stored by SetNickname, which does not refresh a tag by itself, so
// set them before Start or call this again. The first live renderer alone gives the height; with
// none it stays 0.
void Car::AskForNameTag() {
    ITeamGameGui* gui = NameTagHud();
    if (!gui) {
        return;
    }
    // The tag floats over the roof: twice the body's half height.
    float height = 0;
    for (engine::MeshRenderer* renderer : myCachedRenderers) {
        if (renderer) {
            height = renderer->bounds().extents.y * 2.0f;
            break;
        }
    }
    if (engine::GameObject* tag = gui->SetNickname(transform, nickname, height)) {
        for (engine::ui::Text* text : tag->GetComponentsInChildren<engine::ui::Text>(true)) {
            text->color = nicknameColor;
        }
    }
}

// The driven body wins over the normal one, so a call after a body switch finds the wheels and
// lean pivot of the body now in use.
void Car::FindBodyParts() {
    engine::Transform* body = currentGraphicsParent    ? currentGraphicsParent
                              : myGraphicsParent.Get() ? myGraphicsParent.Get()
                                                       : transform;
    FindParts(body);
}

// Gives back the velocities Deactivate put aside. Update zeroes the velocity while the round is
// not running, so the restored speed survives only if the round runs by the next Update.
void Car::Activate() {
    isActive = true;
    if (engine::ParticleSystem* brush = brushPS.Get()) {
        brush->Play();
    }
    if (myRigidbody) {
        myRigidbody->velocity = storedVelocities[0];
        myRigidbody->angularVelocity = storedVelocities[1];
    }
}

void Car::Deactivate() {
    isActive = false;
    if (engine::ParticleSystem* brush = brushPS.Get()) {
        brush->Pause();
    }
    if (myRigidbody) {
        // The velocities must be saved before the next two lines clear them, or Activate would
        // restart the car from rest.
        storedVelocities = {myRigidbody->velocity, myRigidbody->angularVelocity};
        myRigidbody->velocity = engine::Vector3::zero;
        myRigidbody->angularVelocity = engine::Vector3::zero;
    }
}

// The template is used if its file exists and yields an object; otherwise a bare object with just
// a listener takes its place. The camera's own listener is switched off last, when the new one
// already rides on the car.
void Car::InitializeAudioListeners() {
    engine::GameObject* listener = nullptr;
    if (std::filesystem::exists(engine::Paths::AssetsDir() / "templates" / "AudioListener.json")) {
        listener =
            engine::Object::Instantiate("AudioListener", engine::Vector3::zero, engine::Quaternion::identity);
    }
    if (!listener) {
        listener = engine::GameObject::Create("AudioListener");
        listener->AddComponent<engine::AudioListenerComponent>();
    }
    listener->transform->SetParent(transform, false);
    listener->transform->SetLocalPosition(engine::Vector3::zero);
    if (engine::Camera* camera = engine::Camera::main()) {
        if (auto* own = camera->GetComponent<engine::AudioListenerComponent>()) {
            own->enabled = false;
        }
    }
}

// Blends between two limits by the size of the steer, left or right alike: with maxSpeed 10 and
// speedWhenSteering 6, a steer of 0.5 gives 8.
float Car::SpeedLimit() const {
    const float steer = std::fabs(currentSteer);
    return maxSpeed * (1 - steer) + speedWhenSteering * steer;
}

void Car::Update() {
    const float dt = engine::Time::deltaTime;
    // The steer as it stands before this frame's input: only a held steer button keeps it.
    const float steerAtStart = currentSteer;
    powerUps.Update(dt);
    condition.SmokeAndFire();
    if (slowingDown) {
        condition.StopCarSlowly(dt);
    }
    if (!IsMultiplayerRound()) {
        CollisionWindow(dt);
    }
    EngineSound(dt);
    SlideSounds(steerAtStart, dt);

    // Team-match cars may aim during the countdown.
    if (!GameStateManager::gameStarted && IsMultiplayerRound()) {
        lastRotationY = transform->eulerAngles().y;
        // The turn rate is steerStrength * steer * 30 degrees a second, the same as when driving:
        // strength 4 at full steer turns 2 degrees in a 1/60 s frame.
        TurnAboutUp(transform, steerStrength * targetSteer * 30 * dt);
    }

    // A car made active before the start (a refuel, a resume while waiting for the first tap) still
    // stands: nothing moves or burns fuel until the round runs.
    if (!isActive || !GameStateManager::IsRunning()) {
        if (myRigidbody) {
            myRigidbody->velocity = engine::Vector3::zero;
        }
        // Cleared so that a reader does not count the last driven metres again while the car
        // stands.
        actualMeterIncrement = 0;
    } else {
        MovementStep(dt);
    }
    engine::Physics::SyncTransforms();
    if (tankUpdate) {
        AimTurret(dt);
    }

    // Steering lasts exactly as long as its input is read, unless a steer button is held.
    if (!holdingLeftSteer && !holdingRightSteer) {
        currentSteer = 0;
        targetSteer = 0;
    }
}

void Car::MovementStep(float dt) {
    const float C = GameSettings::DELTA_TIME_COEFF;
    condition.Burn(dt);
    // The cap uses the steer that stood before this step.
    const float L = SpeedLimit();
    // Health 1 gives 1 and health 0 gives 0.5, so a worn-out car still drives at half its limit
    // and half its force.
    const float H = (health + 1) * 0.5f;
    const float mass = myRigidbody ? myRigidbody->mass : 1.0f;
    m_maxSpeed = mass * L * H / 0.03f;
    brush.Step();

    // Yaw only: the body never pitches or rolls.
    const float yaw = transform->eulerAngles().y;
    customRotation = engine::Quaternion::Euler(0, yaw, 0);
    transform->SetRotation(customRotation);
    if (myRigidbody) {
        // Spin picked up from collisions is dropped here; left in, it would keep turning a body
        // that only the steer should turn.
        myRigidbody->angularVelocity = engine::Vector3::zero;
    }

    engine::Vector3 forward = transform->forward();
    forward.y = 0;
    currentSteer = targetSteer;
    // Closes a fixed share of the gap in each step: with accelerateLerp 0.25 and target 1 it goes
    // 0, 0.25, 0.4375. The clamp keeps it from overshooting the target.
    currentAccelerate += (targetAccelerate - currentAccelerate) * engine::Mathf::Clamp01(accelerateLerp);

    actualMeterIncrement = 0;
    // Turning, leaning and pushing all happen inside this branch, so a car with no acceleration at
    // all cannot be steered.
    if (currentAccelerate != 0) {
        const float u = currentAccelerate * m_maxSpeed * H * dt * C;
        const engine::Vector3 base = forward * u;
        const engine::Vector3 steered =
            engine::Quaternion::AngleAxis(steerStrength * currentSteer, engine::Vector3::up) * base;

        if (targetSteer == 0) {
            currentSlide = 0;
        } else {
            const float impulse = currentSteer > 0 ? -dt * C : dt * C;
            // Compares the turn made since the last step with the steer asked for now. A steady
            // full steer of strength 4 at 1/60 s turned 2 degrees, so k is 0.5 and half the slide
            // is kept. A steerStrength of 0 makes the ratio non-finite, and k becomes 0 instead of
            // spoiling the slide.
            const float ratio = (lastRotationY - yaw) / (currentSteer * steerStrength);
            const float k = std::isfinite(ratio) ? std::fmin(std::fabs(ratio), 1.0f) : 0.0f;
            currentSlide =
                engine::Mathf::Clamp((currentSlide + impulse * slidePower) * k, -maxSlide, maxSlide);
        }

        const float speedNow = myRigidbody ? myRigidbody->velocity.magnitude() : 0.0f;
        const float leanTarget = L != 0 ? targetSteer * maxLeanAngle * leanPower * speedNow / L : 0.0f;
        // Goes a fifth of the way in each step: towards a target of 10 the lean runs 0, 2, 3.6.
        currentLean += (leanTarget - currentLean) * 0.2f;
        currentLean = engine::Mathf::Clamp(currentLean, -maxLeanAngle, maxLeanAngle);

        engine::Vector3 drive = steered;
        if (currentSlide != 0) {
            // Both vectors have the same length, so their sum points midway between the two
            // angles: 4 degrees of steer with a slide of -10 drives the car towards -3.
            drive = drive + engine::Quaternion::AngleAxis(currentSlide, engine::Vector3::up) * base;
        }

        // Turning uses the plain frame time.
        lastRotationY = yaw;
        // lastRotationY is stored before this turn, so the next step can measure how far the turn
        // went.
        TurnAboutUp(transform, steerStrength * currentSteer * 30 * dt);

        if (!hitObstacle && myRigidbody) {
            const float length = drive.magnitude();
            // Only the direction of drive is used: the sign of the acceleration picks forwards or
            // backwards, but its size does not scale the force. A drive too short to normalise
            // gives zero, which stops the car instead of dividing by almost nothing.
            const engine::Vector3 direction = length > 0.00001f ? drive / length : engine::Vector3::zero;
            // The assignment only turns and caps the speed; the force is what accelerates.
            myRigidbody->velocity = direction * std::fmin(myRigidbody->velocity.magnitude(), L * H);
            myRigidbody->AddForce(direction * power * H);
            Lean(currentLean);
        }

        const float speedAfter = myRigidbody ? myRigidbody->velocity.magnitude() : 0.0f;
        meterIncrement += dt * speedAfter * C;
        // Hands out whole metres and carries the rest: 2.3 reports 2 and keeps 0.3. The report is
        // reset in every step, so it must be read each frame.
        if (meterIncrement > 1) {
            actualMeterIncrement = std::floor(meterIncrement);
            meterIncrement -= actualMeterIncrement;
        }
    }

    const float speed = myRigidbody ? myRigidbody->velocity.magnitude() : 0.0f;
    currentSpeed = speed / L;
    SpinWheels();
}

void Car::SpinWheels() {
    if (!wheelsRear) {
        return;
    }
    float roll = currentSpeed * kWheelSpinDegrees;
    // A speed limit of 0 makes currentSpeed non-finite; the wheels then stand still rather than
    // take a broken rotation.
    if (!std::isfinite(roll)) {
        roll = 0;
    }
    RollAndSteer(roll, steerStrength * currentSteer * extraSteer);
}

void Car::SetNickname(const std::string& name, engine::Color color) {
    nickname = name;
    nicknameColor = color;
}

void Car::SetPlayerIndex(int index) {
    playerID = index;
    // The pick-up collider (layer 9) carries the player's tag, so fuel finds its car.
    for (engine::Collider* collider : gameObject->GetComponentsInChildren<engine::Collider>(true)) {
        if (collider->gameObject->layer == 9) {
            // Player index 0 gets the tag "P1", index 1 gets "P2".
            collider->gameObject->tag = "P" + std::to_string(index + 1);
        }
    }
}

void Car::SetDesaturationByTeam() {
    if (!isLocalTeam) {
        if (engine::BoxCollider* object = myObjectCollider.Get()) {
            object->gameObject->tag = "EnemyTeamObjectCollider";
        }
    }
    for (engine::MeshRenderer* renderer : myCachedRenderers) {
        const std::shared_ptr<engine::Material> material = renderer->material();
        if (!material) {
            continue;
        }
        if (!isLocalTeam) {
            material->EnableKeyword("DESATURATION_ON");
        } else if (material->IsKeywordEnabled("DESATURATION_ON")) {
            material->DisableKeyword("DESATURATION_ON");
        }
    }
}

void Car::CheckCarSkin() {
    int selected = -1;
    if (GameSettings* hub = GameSettings::Instance(); hub && hub->carPreferences) {
        CarPreferences& cars = *hub->carPreferences;
        const int index = cars.SelectedCarIndex();
        if (cars.IsCarIndex(index)) {
            selected = cars.carSettings[static_cast<size_t>(index)].selectedSkin;
        }
    }
    // A stored skin of -1 means the plain look, hence the shift by one: -1 picks entry 0 and skin
    // 1 picks entry 2. With no settings or no valid car index the plain look is used too.
    SetCarSkin(selected + 1);
}

// Needs the material that Start loads. A negative index counts as 0, while an index past the list
// or a texture that is not found leaves the present skin in place.
void Car::SetCarSkin(int index) {
    if (index < 0) {
        index = 0;
    }
    if (!myMaterial || index >= static_cast<int>(skins.size())) {
        return;
    }
    if (std::shared_ptr<engine::Texture> skin = engine::Texture::Find(skins[static_cast<size_t>(index)])) {
        myMaterial->SetMainTexture(skin);
    }
}

} // namespace quillory
