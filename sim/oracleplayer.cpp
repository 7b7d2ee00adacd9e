#include "sim/oracleplayer.h"

#include "protocol/protocol.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <type_traits>

// The look-ahead copies the game every frame, many times: a plain copy of its
// memory, nothing to allocate.
static_assert(std::is_trivially_copyable_v<Game>);

namespace {

// Thrust towards a target near the nose while nothing is close: the shots that
// follow fly shorter, and the ship meets the next targets sooner.
constexpr int thrustTurnFrames = 4; // the target this many turning frames off the nose at most
constexpr int thrustFlightFrames = 12; // and farther than this in flight
constexpr int thrustSpeedLimit = 32 * 256; // 1/256 units per frame, either axis
constexpr int closeDistance = 800; // units, either axis, across the wrap
constexpr int closeFrames = 30; // looked at this far ahead

// What an escape tries, in the order it prefers them.
constexpr int escapeShots = 12; // the best shots
constexpr std::array<int, 8> escapeTurns { 0, 4, 8, 12, 16, 24, 32, 43 }; // frames
constexpr std::array<int, 4> escapeThrusts { 8, 16, 24, 40 }; // frames
constexpr int escapeJumpFrames = 8; // a jump now or up to this many frames later
// After a plan its copy plays on until the ship has been in play for the frames
// asked for, at most this many frames more (a jump keeps it away for 48).
constexpr int maxAwayFrames = 100;

// A shot straight ahead on the way to another leaves the slots free that this one needs.
constexpr int snapSlots = 2;
// With nothing to hit, head for what is nearest this many frames ahead, and thrust
// while the nose is within approachThrustOff of it.
constexpr int approachFrames = 30;
constexpr int approachThrustOff = 16; // 256ths of a turn

// The shortest offset across the wrap.
int wrappedOffset(int d, int size)
{
    d %= size;
    if (d > size / 2)
        d -= size;
    else if (d < -size / 2)
        d += size;
    return d;
}

int wrappedDistance(int d, int size)
{
    d = std::abs(d) % size;
    return std::min(d, size - d);
}

} // namespace

OraclePlayer::OraclePlayer() : m_copy(0) {}

std::uint8_t OraclePlayer::keysFor(const Game &game)
{
    if (!game.shipInPlay()) {
        // The game ignores the buttons meanwhile; a plan made before is void.
        m_plan.length = 0;
        m_planPosition = 0;
        return 0;
    }
    if (m_planPosition < m_plan.length) {
        addPlanShot(game);
        return m_plan.keys[m_planPosition++];
    }
    m_plan.length = 0;
    m_planPosition = 0;

    lookAhead(game);
    if (m_idleLoss != 0 && m_idleLoss <= dangerFrames && findEscape(game))
        return m_plan.keys[m_planPosition++];

    const Aim aim = bestAim(game, -1);
    if (!aim.valid())
        return approach(game);
    std::uint8_t keys = 0;
    if (aim.turn > 0)
        keys |= Protocol::KeyLeft;
    else if (aim.turn < 0)
        keys |= Protocol::KeyRight;
    if (aim.turn == 0 && aim.launch == 1) {
        keys |= Protocol::KeyFire;
        // The shot leaves with the heading before this frame's turn: turn on to
        // the next target at once.
        const Aim next = bestAim(game, aim.slot);
        if (next.valid() && next.turn > 0)
            keys |= Protocol::KeyLeft;
        else if (next.valid() && next.turn < 0)
            keys |= Protocol::KeyRight;
    } else if (aim.turn != 0 && !game.fireHeld()
               && m_frames[std::max(0, aim.launch - 1)].freeShotSlots >= snapSlots) {
        // On the way, a shot straight ahead that hits soon, as long as a slot is
        // left for the one turned to.
        const auto [frame, slot] = shotHit(1, game.shipHeading(), m_horizon);
        if (slot >= 0 && slot != Game::shipSlot && slot != aim.slot && isFreeTarget(slot, frame)
            && frame <= snapFlightFrames)
            keys |= Protocol::KeyFire;
    }
    const int flight = aim.hitFrame - aim.launch + 1;
    if (std::abs(aim.turn) <= thrustTurnFrames && flight > thrustFlightFrames
        && std::abs(game.shipVelocityX()) < thrustSpeedLimit
        && std::abs(game.shipVelocityY()) < thrustSpeedLimit && nothingClose())
        keys |= Protocol::KeyThrust;

    // A turn alone changes nothing but the heading; a shot or thrust must leave
    // the ship as safe as doing nothing.
    if ((keys & Protocol::KeyThrust) && !survives(game, keys))
        keys &= std::uint8_t(~Protocol::KeyThrust);
    if ((keys & Protocol::KeyFire) && !survives(game, keys))
        keys &= std::uint8_t(~Protocol::KeyFire);
    return keys;
}

std::uint8_t OraclePlayer::approach(const Game &game)
{
    // Nothing to hit from here within the look-ahead: head for the nearest object.
    const Frame &frame = m_frames[std::min(m_horizon, approachFrames)];
    int nearest = INT_MAX;
    IntVector towards;
    for (int i = 0; i < frame.targetCount; ++i) {
        const Target &target = frame.targets[i];
        if (target.slot == Game::shipSlot)
            continue;
        const IntVector d = target.object.position - frame.ship.position;
        const IntVector w { wrappedOffset(d.x, Game::fieldWidth),
                            wrappedOffset(d.y, Game::fieldHeight) };
        const int distance = std::max(std::abs(w.x), std::abs(w.y));
        if (distance < nearest) {
            nearest = distance;
            towards = w;
        }
    }
    if (nearest == INT_MAX)
        return 0;
    const double turnsPerRadian = 128.0 / 3.14159265358979323846;
    const int wanted
        = int(std::lround(std::atan2(double(towards.y), double(towards.x)) * turnsPerRadian));
    const int off = std::int8_t(std::uint8_t(wanted - game.shipHeading()));
    std::uint8_t keys = 0;
    if (off >= Game::turnStep)
        keys |= Protocol::KeyLeft;
    else if (off <= -Game::turnStep)
        keys |= Protocol::KeyRight;
    if (std::abs(off) <= approachThrustOff && nearest > closeDistance
        && std::abs(game.shipVelocityX()) < thrustSpeedLimit
        && std::abs(game.shipVelocityY()) < thrustSpeedLimit
        && survives(game, keys | Protocol::KeyThrust))
        keys |= Protocol::KeyThrust;
    return keys;
}

void OraclePlayer::addPlanShot(const Game &game)
{
    // A plan turns and thrusts for its own ends; a shot straight ahead on the way
    // is welcome as long as the plan still saves the ship with it.
    const int p = m_planPosition;
    const bool fireNext = p + 1 < m_plan.length && (m_plan.keys[p + 1] & Protocol::KeyFire);
    if (game.fireHeld() || (m_plan.keys[p] & Protocol::KeyFire) || fireNext
        || (m_plan.keys[p] & Protocol::KeyHyperspace))
        return;
    lookAhead(game);
    if (m_frames[0].freeShotSlots == 0 || m_horizon < 1)
        return;
    const auto [frame, slot] = shotHit(1, game.shipHeading(), m_horizon);
    if (slot < 0 || slot == Game::shipSlot || !isFreeTarget(slot, frame))
        return;
    m_candidate.length = m_plan.length - p;
    std::copy(m_plan.keys.begin() + p, m_plan.keys.begin() + m_plan.length,
              m_candidate.keys.begin());
    m_candidate.keys[0] |= Protocol::KeyFire;
    if (lossFrame(game, m_candidate, dangerFrames) == 0)
        m_plan.keys[p] |= Protocol::KeyFire;
}

void OraclePlayer::lookAhead(const Game &game)
{
    m_copy = game;
    record(game, m_frames[0]);
    m_takenAt.fill(0);
    m_idleLoss = 0;
    m_threatSlot = -1;
    m_horizon = lookAheadFrames;
    const int livesLost = game.stats().livesLost;
    std::array<Game::Object, Game::slotCount> before {};
    for (int t = 1; t <= lookAheadFrames; ++t) {
        for (int slot = 0; slot <= Game::saucerSlot; ++slot)
            before[slot] = m_copy.object(slot);
        m_copy.step(0);
        record(m_copy, m_frames[t]);
        const bool lost = m_copy.stats().livesLost > livesLost;
        const Game::Object &ship = before[Game::shipSlot];
        for (int slot = 0; slot <= Game::saucerSlot; ++slot) {
            if (slot == Game::shipSlot || !Game::canCollide(slot, before[slot])
                || Game::canCollide(slot, m_copy.object(slot)) || m_copy.object(slot).status == 0
                || m_takenAt[slot] != 0)
                continue;
            // What rams the ship is the one to shoot first, not one taken already.
            if (lost
                && Game::touches(ship, before[slot],
                                 Game::hitSize(slot, before[slot])
                                     + Game::hitAddition(Game::shipSlot, ship))) {
                m_threatSlot = slot;
                continue;
            }
            m_takenAt[slot] = t;
        }
        if (lost) {
            m_idleLoss = t;
            m_horizon = t - 1;
            return;
        }
    }
}

void OraclePlayer::record(const Game &game, Frame &frame) const
{
    // In the order a ship shot meets them: the saucer, the ship, asteroids from
    // the top slot down.
    int count = 0;
    auto add = [&](int slot) {
        const Game::Object &o = game.object(slot);
        if (!Game::canCollide(slot, o))
            return;
        Target &t = frame.targets[count++];
        t.object = o;
        t.size = std::int16_t(Game::hitSize(slot, o));
        t.slot = std::int8_t(slot);
    };
    add(Game::saucerSlot);
    add(Game::shipSlot);
    for (int slot = Game::firstAsteroidSlot + Game::asteroidSlots - 1;
         slot >= Game::firstAsteroidSlot; --slot)
        add(slot);
    frame.targetCount = count;
    frame.ship = game.object(Game::shipSlot);
    frame.frameCounter = game.frameCounter();
    int free = 0;
    for (int slot = Game::firstShipShotSlot; slot < Game::firstShipShotSlot + Game::shipShotSlots;
         ++slot)
        free += game.object(slot).status == 0;
    frame.freeShotSlots = free;
}

OraclePlayer::Aim OraclePlayer::bestAim(const Game &game, int excludedSlot) const
{
    int firstFree = -1;
    for (int t = 0; t <= m_horizon && firstFree < 0; ++t) {
        if (m_frames[t].freeShotSlots > 0)
            firstFree = t;
    }
    Aim best;
    if (firstFree < 0)
        return best;
    best.cost = INT_MAX;
    constexpr int maxBonus = std::max({ saucerBonus, smallAsteroidBonus, mediumAsteroidBonus });
    const bool held = game.fireHeld();
    for (int n = 0; n <= maxTurnFrames; ++n) {
        if (turnWeight * n - maxBonus >= best.cost)
            break;
        for (const int way : { 1, -1 }) {
            if (n == 0 && way < 0)
                break;
            const auto heading = std::uint8_t(game.shipHeading() + way * n * Game::turnStep);
            int launch = std::max(n + 1, firstFree + 1);
            if (n == 0 && held)
                launch = std::max(launch, 2);
            if (launch > m_horizon)
                continue;
            const int wait = launch - 1 - n;
            // Halves of a frame left for the flight.
            const int room
                = best.cost == INT_MAX ? INT_MAX : best.cost + maxBonus - turnWeight * n - 2 * wait;
            const int lastFrame
                = room == INT_MAX ? m_horizon : std::min(m_horizon, launch - 1 + room / 2);
            const auto [frame, slot] = shotHit(launch, heading, lastFrame);
            if (slot < 0 || slot == Game::shipSlot || slot == excludedSlot
                || !isFreeTarget(slot, frame))
                continue;
            int cost = turnWeight * n + 2 * (wait + frame - launch + 1);
            if (slot == Game::saucerSlot)
                cost -= saucerBonus;
            else
                cost -= pieceBonus(slot, frame);
            if (cost < best.cost) {
                best.turn = way * n;
                best.launch = launch;
                best.hitFrame = frame;
                best.slot = slot;
                best.cost = cost;
            }
        }
    }
    return best;
}

std::pair<int, int> OraclePlayer::shotHit(int launch, std::uint8_t heading, int lastFrame) const
{
    Game::Object shot = Game::launchedShot(m_frames[launch - 1].ship, heading);
    for (int f = launch; f <= lastFrame; ++f) {
        const Frame &frame = m_frames[f];
        shot.position = Game::moved(shot.position, shot.velocity);
        if (Game::isTickFrame(frame.frameCounter) && --shot.status == 0)
            return { f, -1 };
        for (int i = 0; i < frame.targetCount; ++i) {
            const Target &t = frame.targets[i];
            if (Game::touches(shot, t.object, t.size))
                return { f, t.slot };
        }
    }
    return { lastFrame, -1 };
}

int OraclePlayer::pieceBonus(int slot, int frame) const
{
    const Frame &f = m_frames[frame];
    for (int i = 0; i < f.targetCount; ++i) {
        if (f.targets[i].slot != slot)
            continue;
        switch (Game::asteroidSize(f.targets[i].object)) {
        case Game::SmallAsteroid:
            return smallAsteroidBonus;
        case Game::MediumAsteroid:
            return mediumAsteroidBonus;
        default:
            return 0;
        }
    }
    return 0;
}

bool OraclePlayer::isFreeTarget(int slot, int frame) const
{
    // Taken later by another hit: a shot of ours would only steal it. Once taken,
    // the slot holds a new object.
    const int taken = m_takenAt[slot];
    return taken == 0 || frame > taken;
}

bool OraclePlayer::nothingClose() const
{
    const int last = std::min(m_horizon, closeFrames);
    for (int t = 0; t <= last; ++t) {
        const Frame &frame = m_frames[t];
        for (int i = 0; i < frame.targetCount; ++i) {
            const Target &target = frame.targets[i];
            if (target.slot == Game::shipSlot)
                continue;
            const IntVector d = target.object.position - frame.ship.position;
            if (wrappedDistance(d.x, Game::fieldWidth) < closeDistance
                && wrappedDistance(d.y, Game::fieldHeight) < closeDistance)
                return false;
        }
    }
    return true;
}

int OraclePlayer::lossFrame(const Game &game, const Plan &plan, int settleFrames)
{
    m_copy = game;
    const int livesLost = game.stats().livesLost;
    // Frames in play after the plan: a jump counts only once the ship is back.
    int settled = 0;
    for (int i = 0; i < plan.length + maxAwayFrames + settleFrames && settled < settleFrames; ++i) {
        m_copy.step(i < plan.length ? plan.keys[i] : 0);
        if (m_copy.stats().livesLost > livesLost)
            return i + 1;
        if (m_copy.isOver())
            return 0;
        if (i >= plan.length && m_copy.shipInPlay())
            ++settled;
    }
    return 0;
}

bool OraclePlayer::survives(const Game &game, std::uint8_t keys)
{
    m_candidate.keys[0] = keys;
    m_candidate.length = 1;
    return lossFrame(game, m_candidate, dangerFrames) == 0;
}

bool OraclePlayer::findEscape(const Game &game)
{
    int bestLoss = -1;
    // True when the candidate survives; the plan kept is the one lost latest.
    auto tryCandidate = [&] {
        const int loss = lossFrame(game, m_candidate, dangerFrames);
        if (loss == 0 || loss > bestLoss) {
            m_plan = m_candidate;
            bestLoss = loss == 0 ? INT_MAX : loss;
        }
        return loss == 0;
    };
    auto clear = [this](int length) {
        m_candidate.length = length;
        std::fill(m_candidate.keys.begin(), m_candidate.keys.begin() + length, std::uint8_t(0));
    };
    m_planPosition = 0;

    // The best shots, the object about to hit the ship first among them.
    std::array<Aim, escapeShots> shots {};
    int shotCount = 0;
    const bool held = game.fireHeld();
    for (int n = 0; n <= maxTurnFrames; ++n) {
        for (const int way : { 1, -1 }) {
            if (n == 0 && way < 0)
                break;
            const int launch = (n == 0 && held) ? 2 : n + 1;
            if (launch > m_horizon || m_frames[launch - 1].freeShotSlots == 0)
                continue;
            const auto heading = std::uint8_t(game.shipHeading() + way * n * Game::turnStep);
            const auto [frame, slot] = shotHit(launch, heading, m_horizon);
            if (slot < 0 || slot == Game::shipSlot || !isFreeTarget(slot, frame))
                continue;
            Aim aim;
            aim.turn = way * n;
            aim.launch = launch;
            aim.hitFrame = frame;
            aim.slot = slot;
            aim.cost = frame - (slot == m_threatSlot ? m_horizon : 0); // frames, to sort by
            // Keep the cheapest: replace the dearest kept.
            if (shotCount < escapeShots) {
                shots[shotCount++] = aim;
            } else {
                auto dearest
                    = std::max_element(shots.begin(), shots.end(),
                                       [](const Aim &a, const Aim &b) { return a.cost < b.cost; });
                if (aim.cost < dearest->cost)
                    *dearest = aim;
            }
        }
    }
    std::sort(shots.begin(), shots.begin() + shotCount,
              [](const Aim &a, const Aim &b) { return a.cost < b.cost; });
    for (int i = 0; i < shotCount; ++i) {
        const Aim &aim = shots[i];
        clear(aim.launch);
        const std::uint8_t turn = aim.turn > 0 ? Protocol::KeyLeft : Protocol::KeyRight;
        for (int f = 0; f < std::abs(aim.turn); ++f)
            m_candidate.keys[f] = turn;
        m_candidate.keys[aim.launch - 1] = Protocol::KeyFire;
        if (tryCandidate())
            return true;
    }

    // A turn, then thrust, or thrust while turning.
    for (const int n : escapeTurns) {
        for (const int way : { 1, -1 }) {
            if (n == 0 && way < 0)
                break;
            const std::uint8_t turn = way > 0 ? Protocol::KeyLeft : Protocol::KeyRight;
            for (const int thrust : escapeThrusts) {
                for (const bool whileTurning : { true, false }) {
                    if (n == 0 && !whileTurning)
                        break;
                    const int start = whileTurning ? 0 : n;
                    const int length = std::max(n, start + thrust);
                    clear(length);
                    for (int f = 0; f < n; ++f)
                        m_candidate.keys[f] |= turn;
                    for (int f = start; f < start + thrust; ++f)
                        m_candidate.keys[f] |= Protocol::KeyThrust;
                    if (tryCandidate())
                        return true;
                }
            }
        }
    }

    // A jump: the copy knows where it lands and whether it fails.
    for (int wait = 0; wait < escapeJumpFrames; ++wait) {
        clear(wait + 1);
        m_candidate.keys[wait] = Protocol::KeyHyperspace;
        if (tryCandidate())
            return true;
    }
    return bestLoss >= 0;
}
