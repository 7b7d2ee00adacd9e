#include "machine/game.h"

#include "machine/splitmix.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double pi = 3.14159265358979323846;

// The frame counter's cadences.
constexpr int courseChangeFrames = 128; // the saucer's vertical course

// Start of a game.
constexpr int startLives = 3;
constexpr std::uint8_t playerTextFrames = 128; // "PLAYER 1"; the ship appears at its end
constexpr std::uint8_t firstWaveDelayFrames = 127; // the wave is drawn from frame 129

// Ship.
constexpr int thrustPerDirectionUnit = 2; // 1/256 units per frame, on each thrust frame
constexpr int shipSpeedLimit = 64 * 256; // 1/256 units per frame, on either axis
constexpr int fractionsPerUnit = 256;
constexpr std::uint8_t deathTimer = 0x81; // holds while the ship explodes
constexpr std::uint8_t respawnArming = 0x80; // the frame the saucer is cleared away
constexpr std::uint8_t respawnWaitFrames = 16; // then the safety check, every frame
// The safety box around the ship's start, in high bytes (256 units) of X and Y.
constexpr int safetyBoxBelow = -4;
constexpr int safetyBoxAbove = 3;

// Shots.

// Asteroids and waves.
constexpr int waveSizeStep = 2;
constexpr int firstWaveSize = 4;
constexpr int maxWaveSize = 11;
constexpr std::uint8_t waveDelayFrames = 127; // from the last explosion's end
constexpr int asteroidSpeedNibble = 0x0F; // the random byte's low nibble ...
constexpr int asteroidSpeedSign = 0x80; // ... and its sign bit: -16 to +15
constexpr int pieceJitterMask = 31; // a piece's offset: twice its speed's low five bits
// Which random bits an asteroid's shape comes from: they sit where the status byte
// keeps the shape.
constexpr std::uint8_t shapeBits = Game::asteroidShapeMask;
// The edge a wave asteroid starts on: bit 0 of its position's random byte, set for
// the left and right edge (x = 0), clear for the bottom and top (y = 0). The other
// coordinate's high byte is the byte's next five bits, its low byte what the slot
// held before.
constexpr std::uint8_t sideEdgeBit = 0x01;
constexpr int edgeHighMask = 31;
constexpr int yHighBytes = Game::fieldHeight / 256; // 24
constexpr int yHighFold = 23; // a high byte of 24 and more is ANDed with this

// Asteroid and saucer explosions: a counter that starts at explosionStart and rises
// by 3 on odd frames and 2 on even ones, 5 every two frames, until it passes 0xFF.
// That is 38 frames from the hit, 37 of them drawn, and the debris' scale
// ((counter & 0xF0) + 0x10) runs 11, 12, 13, 14, 15, 0.
constexpr std::uint8_t explosionStart = 0xA1;
constexpr int explosionStepOddFrame = 3;
constexpr int explosionStepEvenFrame = 2;
constexpr int explosionEnd = 0x100;

// Saucer.
constexpr std::uint8_t saucerTimerAtWave = 127; // ticks
constexpr int firstSaucerReload = 146; // ticks; each appearance takes 6 off first
constexpr int saucerReloadStep = 6;
constexpr int minSaucerReload = 32;
constexpr std::uint8_t asteroidHitHoldOffTicks = 80;
constexpr int firstSaucerThreshold = 5; // asteroids; +1 at each wave
constexpr int maxSaucerThreshold = 10;
constexpr int largeSaucerReload = 128; // a reload of this and more: large saucers only
constexpr int smallSaucerScore = 30000; // points; from there on small saucers only
// The saucer's entry: bit 0 of its random byte set for the left side, moving right;
// the next five bits the Y high byte (folded as for the wave); the top three bits
// the Y low byte.
constexpr std::uint8_t fromLeftBit = 0x01;
constexpr std::uint8_t entryYLowBits = 0xE0;
constexpr std::array<int, 4> courses { -Game::saucerSpeed, 0, 0,
                                       Game::saucerSpeed }; // by the low 2 bits
constexpr int aimStepShift = 6; // the aim works in steps of 64 units
constexpr int aimWrapSteps = 64; // an x this far off is aimed at across the wrap
constexpr int sharpAimScore = 35000; // points
constexpr int wideAimErrorMask = 31; // -16 to +15 steps of heading
constexpr int wideAimErrorOffset = 16;
constexpr int sharpAimErrorMask = 15; // -7 to +8
constexpr int sharpAimErrorOffset = 7;
constexpr int arctangentSteps = 16;
constexpr int diagonalHeading = 32;
constexpr int quarterTurn = 64;
constexpr int halfTurn = 128;

// Hyperspace.
constexpr int hyperspaceSpareCalls = 4; // between the X and the Y random byte
constexpr int hyperspaceHighMask = 31;
constexpr int hyperspaceMinX = 3; // high bytes
constexpr int hyperspaceMaxX = 28;
constexpr int hyperspaceMinY = 3;
constexpr int hyperspaceMaxY = 20;
constexpr int hyperspaceRiskyY = 24; // from here the Y byte picks a row that may fail
constexpr int hyperspaceRiskyRowMask = 7;
constexpr int hyperspaceRiskyRowBase = 4; // rows 4, 6, ... 18

// Velocity of a new asteroid: 3 spare random calls between its x and y speed.
constexpr int velocitySpareCalls = 3;

// Scores, in points, and the score as the machine keeps it, in tens.
constexpr int pointsPerTen = 10;
constexpr int displayedScoreWrap = 10000; // tens: 99,990 points is the most shown
constexpr int extraLifeTens = 1000; // a life whenever this digit changes: 10,000 points

int wrapped(int value, int size)
{
    return (value % size + size) % size;
}

// A position past an edge comes in at the opposite one.
Game::Position wrapped(const IntVector &p)
{
    return IntVector { wrapped(p.x, Game::fieldWidth), wrapped(p.y, Game::fieldHeight) }
        .to<std::uint16_t>();
}

IntVector highBytes(const Game::Position &p)
{
    return p >> 8;
}

std::uint16_t withHighByte(std::uint16_t position, int high)
{
    return std::uint16_t((high << 8) | (position & 0xFF));
}

// Half of a signed value rounded down, as an arithmetic shift gives it.
int halfDown(int value)
{
    return value >= 0 ? value / 2 : -((1 - value) / 2);
}

IntVector halfDown(const IntVector &v)
{
    return { halfDown(v.x), halfDown(v.y) };
}

// A heading's direction from the machine's table.
IntVector along(std::uint8_t heading)
{
    return { Game::direction(std::uint8_t(heading + quarterTurn)), Game::direction(heading) };
}

int pointsFor(int size)
{
    switch (size) {
    case Game::LargeAsteroid:
        return Game::largeAsteroidPoints;
    case Game::MediumAsteroid:
        return Game::mediumAsteroidPoints;
    default:
        return Game::smallAsteroidPoints;
    }
}

Game::SizeIndex sizeIndexOf(int size)
{
    switch (size) {
    case Game::LargeAsteroid:
        return Game::Large;
    case Game::MediumAsteroid:
        return Game::Medium;
    default:
        return Game::Small;
    }
}

int hitSizeOfAsteroid(int size)
{
    switch (size) {
    case Game::LargeAsteroid:
        return Game::largeHitSize;
    case Game::MediumAsteroid:
        return Game::mediumHitSize;
    default:
        return Game::smallHitSize;
    }
}

// A new asteroid's speed on one axis: the parent's plus -16 to +15 from the random
// byte, kept between 6 and 31 units per frame either way.
int asteroidSpeed(int parent, std::uint8_t random)
{
    const int change = (random & asteroidSpeedSign) ? (random & asteroidSpeedNibble) - 16
                                                    : (random & asteroidSpeedNibble);
    const int v = parent + change;
    if (v < 0)
        return std::clamp(v, -Game::asteroidMaxSpeed, -Game::asteroidMinSpeed);
    return std::clamp(v, Game::asteroidMinSpeed, Game::asteroidMaxSpeed);
}

bool isShotSlot(int slot)
{
    return slot >= Game::firstSaucerShotSlot;
}

bool isShipShotSlot(int slot)
{
    return slot >= Game::firstShipShotSlot;
}

// What the revisions do differently. One byte serves as the saucer's fire timer
// and, while no saucer is there, as the wait before an appearance held off is
// looked at again: a revision sets it to the same value for both.
struct RevisionRules
{
    std::uint8_t saucerTimerOnAppearance; // ticks
    bool aimsAcrossTheWrap;
};

constexpr RevisionRules rulesOf(Game::Revision revision)
{
    return revision == Game::Revision2 ? RevisionRules { 18, false } : RevisionRules { 1, true };
}

bool isAsteroidSlot(int slot)
{
    return slot < Game::firstAsteroidSlot + Game::asteroidSlots;
}

} // namespace

bool Game::isRevision(int number)
{
    return std::find(revisions.begin(), revisions.end(), number) != revisions.end();
}

Game::Game(std::uint64_t seed, Revision revision) : m_revision(revision)
{
    // The machine's generator and frame counter have been running since power-on
    // when a game starts; the seed stands for where they are: its first splitmix64
    // value, modulo 65535 plus one as the register (never 0) and bits 32 to 39 as
    // the frame counter.
    const std::uint64_t spread = SplitMix(seed).next();
    m_random = Random(std::uint16_t(1 + spread % 0xFFFF));
    m_frameCounter = std::uint8_t(spread >> 32);

    m_lives = startLives;
    m_playerTextFrames = playerTextFrames;
    m_waveDelay = firstWaveDelayFrames;
    m_saucerTimer = saucerTimerAtWave;
    m_saucerReload = firstSaucerReload;
    m_saucerThreshold = firstSaucerThreshold;
    m_waveSize = firstWaveSize - waveSizeStep;
    Object &ship = m_objects[shipSlot];
    ship.position = shipStart;
}

void Game::step(std::uint8_t keys)
{
    if (m_over)
        return;
    ++m_stats.frames;
    ++m_frameCounter;
    m_thrustHeld = keys & Protocol::KeyThrust;

    bookkeeping();
    if (!m_over && m_playerTextFrames == 0) {
        updateShip(keys);
        enterHyperspace(keys);
        steerShip(keys);
        if (m_frameCounter % tickFrames == 0)
            updateSaucer();
    }
    updateObjects();
    detectHits();
    m_random.next();
    updateWave();
}

bool Game::isOver() const
{
    return m_over;
}

int Game::score() const
{
    return m_score;
}

int Game::displayedScore() const
{
    return m_displayedScore;
}

int Game::lives() const
{
    return m_lives;
}

int Game::wave() const
{
    return m_wave;
}

const Game::Stats &Game::stats() const
{
    return m_stats;
}

std::uint8_t Game::frameCounter() const
{
    return m_frameCounter;
}

std::uint8_t Game::shipHeading() const
{
    return m_heading;
}

bool Game::flameShown() const
{
    return m_thrustHeld && isDrawn(shipSlot) && m_drawn[shipSlot].status == shipAlive
        && (m_frameCounter & 4);
}

bool Game::playerTextShown() const
{
    return m_playerTextShown;
}

bool Game::gameOverTextShown() const
{
    if (m_lives > 0)
        return false;
    for (int slot = firstShipShotSlot; slot < firstShipShotSlot + shipShotSlots; ++slot) {
        if (m_objects[slot].status != 0)
            return false;
    }
    return true;
}

int Game::highScore() const
{
    return m_highScore;
}

bool Game::canFire() const
{
    if (m_over || m_playerTextFrames > 0 || !shipInPlay())
        return false;
    for (int slot = firstShipShotSlot; slot < firstShipShotSlot + shipShotSlots; ++slot) {
        if (m_objects[slot].status == 0)
            return true;
    }
    return false;
}

int Game::asteroidCount() const
{
    int count = 0;
    for (int slot = firstAsteroidSlot; slot < firstAsteroidSlot + asteroidSlots; ++slot)
        count += m_objects[slot].status != 0;
    return count;
}

int Game::shipVelocityX() const
{
    return shipVelocity().x;
}

int Game::shipVelocityY() const
{
    return shipVelocity().y;
}

IntVector Game::shipVelocity() const
{
    const Velocity &whole = m_objects[shipSlot].velocity;
    return IntVector { whole.x * fractionsPerUnit, whole.y * fractionsPerUnit }
    + m_shipVelocityFraction;
}

void Game::setShipHeading(std::uint8_t heading)
{
    m_heading = heading;
}

void Game::setScore(int points)
{
    m_score = points;
    m_displayedScore = points / pointsPerTen % displayedScoreWrap;
}

void Game::setShipVelocity(int x, int y)
{
    const IntVector v { x, y };
    m_objects[shipSlot].velocity = (v >> 8).to<std::int8_t>();
    m_shipVelocityFraction = IntVector { v.x & 0xFF, v.y & 0xFF }.to<std::uint8_t>();
}

int Game::direction(std::uint8_t angle)
{
    // Built from the quarter wave, so that the table is exactly symmetric.
    static const std::array<std::int8_t, 256> table = [] {
        std::array<std::int8_t, 256> t {};
        for (int a = 0; a <= quarterTurn; ++a) {
            const auto value = std::int8_t(std::lround(127.0 * std::sin(2.0 * pi * a / 256.0)));
            t[a] = value;
            t[halfTurn - a] = value;
            t[(halfTurn + a) & 0xFF] = std::int8_t(-value);
            t[(256 - a) & 0xFF] = std::int8_t(-value);
        }
        return t;
    }();
    return table[angle];
}

int Game::arctangentStep(int index)
{
    // 0, 2, 5, 7, 9, 12, 14, 16, 18, 20, 22, 24, 26, 27, 29, 30.
    static const std::array<std::uint8_t, arctangentSteps> table = [] {
        std::array<std::uint8_t, arctangentSteps> t {};
        for (int i = 0; i < arctangentSteps; ++i)
            t[i] = std::uint8_t(std::floor(std::atan(double(i) / arctangentSteps) * 128.0 / pi));
        return t;
    }();
    return table[index];
}

std::uint8_t Game::headingTowards(int x, int y)
{
    const int ax = std::abs(x);
    const int ay = std::abs(y);
    if (ax == 0 && ay == 0)
        return 0;
    int heading = diagonalHeading;
    if (ay < ax)
        heading = arctangentStep(arctangentSteps * ay / ax);
    else if (ax < ay)
        heading = quarterTurn - arctangentStep(arctangentSteps * ax / ay);
    if (x < 0)
        heading = halfTurn - heading;
    if (y < 0)
        heading = -heading;
    return std::uint8_t(heading);
}

bool Game::touches(const Object &a, const Object &b, int r)
{
    // The machine takes a negative difference's one's complement, one less than its
    // magnitude, and halves it.
    auto halved = [](int delta) {
        const int magnitude = delta >= 0 ? delta : ~delta;
        return magnitude >= hitReach ? -1 : magnitude >> 1;
    };
    const IntVector d = b.position - a.position;
    const int dx = halved(d.x);
    const int dy = halved(d.y);
    if (dx < 0 || dy < 0)
        return false;
    return dx <= r && dy <= r && dx + dy < r + r / 2;
}

bool Game::shipInPlay() const
{
    return m_objects[shipSlot].status == shipAlive && m_respawnTimer == 0;
}

void Game::bookkeeping()
{
    m_playerTextShown = m_playerTextFrames > 0;
    if (m_playerTextFrames > 0 && --m_playerTextFrames == 0)
        m_objects[shipSlot].status = shipAlive;

    if (m_respawnTimer == respawnArming && !m_inHyperspace) {
        if (m_lives > 0) {
            // The next ship comes to a screen without a saucer.
            m_objects[saucerSlot] = Object {};
            m_saucerTimer = m_saucerReload;
            m_respawnTimer = respawnWaitFrames;
        } else {
            m_over = true;
            m_highScore = std::max(m_highScore, m_displayedScore);
        }
    }
}

void Game::updateShip(std::uint8_t keys)
{
    // The level is kept every frame, alive or not, so holding fire through a
    // respawn fires nothing.
    m_fireLevels = std::uint8_t((m_fireLevels << 1) | ((keys & Protocol::KeyFire) ? 1 : 0));
    if ((m_fireLevels & 0x03) != 0x01 || !shipInPlay())
        return;
    // The heading before this frame's turn, the position before this frame's move.
    if (launchShot(firstShipShotSlot, shipShotSlots, m_objects[shipSlot], m_heading))
        ++m_stats.shotsFired;
}

Game::Object Game::launchedShot(const Object &from, std::uint8_t heading)
{
    const IntVector d = halfDown(along(heading));
    Object shot;
    shot.status = shotLifeTicks;
    shot.velocity = clamped(d + from.velocity, shotSpeedLimit).to<std::int8_t>();
    shot.position = wrapped(from.position + d + halfDown(d));
    return shot;
}

Game::Position Game::moved(const Position &p, const Velocity &v)
{
    return wrapped(p + v);
}

bool Game::isTickFrame(std::uint8_t frameCounter)
{
    return frameCounter % tickFrames == 0;
}

bool Game::launchShot(int firstSlot, int slots, const Object &from, std::uint8_t heading)
{
    for (int slot = firstSlot + slots - 1; slot >= firstSlot; --slot) {
        Object &shot = m_objects[slot];
        if (shot.status != 0)
            continue;
        shot = launchedShot(from, heading);
        return true;
    }
    return false;
}

void Game::enterHyperspace(std::uint8_t keys)
{
    if (!(keys & Protocol::KeyHyperspace) || !shipInPlay())
        return;
    Object &ship = m_objects[shipSlot];
    ship.status = 0;
    ship.velocity = {};
    m_respawnTimer = hyperspaceTimer;
    m_inHyperspace = true;
    ++m_stats.hyperspaceJumps;

    const int x = m_random.next() & hyperspaceHighMask;
    ship.position.x = withHighByte(ship.position.x, std::clamp(x, hyperspaceMinX, hyperspaceMaxX));
    for (int i = 0; i < hyperspaceSpareCalls; ++i)
        m_random.next();
    const int y = m_random.next() & hyperspaceHighMask;
    if (y < hyperspaceRiskyY) {
        ship.position.y
            = withHighByte(ship.position.y, std::clamp(y, hyperspaceMinY, hyperspaceMaxY));
        m_hyperspaceFails = false;
    } else {
        // The fewer asteroids are left, the likelier the jump fails.
        const int row = 2 * (y & hyperspaceRiskyRowMask) + hyperspaceRiskyRowBase;
        ship.position.y = withHighByte(ship.position.y, row);
        m_hyperspaceFails = row >= asteroidCount();
    }
}

void Game::steerShip(std::uint8_t keys)
{
    if (m_respawnTimer != 0) {
        returnShip();
        return;
    }
    Object &ship = m_objects[shipSlot];
    if (ship.status != shipAlive)
        return;

    if (keys & Protocol::KeyLeft)
        m_heading = std::uint8_t(m_heading + turnStep);
    else if (keys & Protocol::KeyRight)
        m_heading = std::uint8_t(m_heading - turnStep);

    if (m_frameCounter & 1)
        return;
    // Thrust along the heading after the turn, or friction; each axis on its own.
    const bool thrust = keys & Protocol::KeyThrust;
    const auto steered = [thrust](int v, int direction) {
        if (thrust) {
            v += thrustPerDirectionUnit * direction;
            if (v >= shipSpeedLimit)
                v = shipSpeedLimit - 1;
            else if (v < -shipSpeedLimit)
                v = -shipSpeedLimit + 1;
        } else if (v > 0) {
            v -= 2 * (v / fractionsPerUnit) + 1;
        } else if (v < 0) {
            v += 2 * -(v >> 8);
        }
        return v;
    };
    const IntVector v = shipVelocity();
    const IntVector direction = along(m_heading);
    setShipVelocity(steered(v.x, direction.x), steered(v.y, direction.y));
}

void Game::returnShip()
{
    Object &ship = m_objects[shipSlot];
    if (ship.status >= exploding || --m_respawnTimer != 0)
        return;
    if (m_inHyperspace) {
        m_inHyperspace = false;
        if (m_hyperspaceFails)
            destroyShip(LostInHyperspace);
        else
            ship.status = shipAlive;
        return;
    }
    if (respawnIsSafe())
        ship.status = shipAlive;
    else
        m_respawnTimer = 1; // looks again next frame
}

bool Game::respawnIsSafe() const
{
    if (m_objects[saucerSlot].status != 0)
        return false;
    const Position &ship = m_objects[shipSlot].position;
    auto inBox = [](int d) { return d >= safetyBoxBelow && d <= safetyBoxAbove; };
    for (int slot = firstAsteroidSlot; slot < firstAsteroidSlot + asteroidSlots; ++slot) {
        const Object &a = m_objects[slot];
        if (a.status == 0)
            continue;
        const IntVector d = highBytes(a.position) - highBytes(ship);
        if (inBox(d.x) && inBox(d.y))
            return false;
    }
    return true;
}

void Game::destroyShip(LossCause cause)
{
    Object &ship = m_objects[shipSlot];
    ship.status = exploding;
    ship.velocity = {};
    if (m_lives > 0)
        --m_lives;
    ++m_stats.livesLost;
    ++m_stats.lossesBy[cause];
    m_respawnTimer = deathTimer;
    m_inHyperspace = false;
}

void Game::updateSaucer()
{
    Object &saucer = m_objects[saucerSlot];
    if (saucer.status == 0) {
        if (m_objects[shipSlot].status != shipAlive)
            return;
        if (m_asteroidHitHoldOff > 0)
            --m_asteroidHitHoldOff;
        if (m_saucerTimer > 0)
            --m_saucerTimer;
        if (m_saucerTimer > 0)
            return;
        m_saucerTimer = rulesOf(m_revision).saucerTimerOnAppearance; // expired: looks again then
        const int count = asteroidCount();
        if (m_asteroidHitHoldOff == 0 || (count > 0 && count < m_saucerThreshold))
            startSaucer();
        return;
    }
    if (saucer.status >= exploding)
        return;
    if (m_frameCounter % courseChangeFrames == 0)
        saucer.velocity.y = std::int8_t(courses[m_random.next() & 0x03]);
    if (shipInPlay() && --m_saucerFireTimer == 0) {
        m_saucerFireTimer = saucerFireTicks;
        fireSaucerShot();
    }
}

void Game::startSaucer()
{
    m_saucerReload = std::uint8_t(std::max(minSaucerReload, m_saucerReload - saucerReloadStep));
    Object &saucer = m_objects[saucerSlot];
    const std::uint8_t entry = m_random.next();
    const bool fromLeft = entry & fromLeftBit;
    int yHigh = (entry >> 1) & edgeHighMask;
    if (yHigh >= yHighBytes)
        yHigh &= yHighFold;
    saucer.position
        = IntVector { fromLeft ? 0 : fieldWidth - 1, (yHigh << 8) | (entry & entryYLowBits) }
              .to<std::uint16_t>();
    saucer.velocity = IntVector { fromLeft ? saucerSpeed : -saucerSpeed, 0 }.to<std::int8_t>();

    bool large = true;
    if (m_saucerReload < largeSaucerReload) {
        if (m_displayedScore * pointsPerTen >= smallSaucerScore)
            large = false;
        else
            large = m_random.next() <= m_saucerReload / 2;
    }
    saucer.status = large ? largeSaucer : smallSaucer;
    m_saucerFireTimer = rulesOf(m_revision).saucerTimerOnAppearance;
    ++m_stats.saucersSeen;
}

void Game::fireSaucerShot()
{
    bool slotFree = false;
    for (int slot = firstSaucerShotSlot; slot < firstSaucerShotSlot + saucerShotSlots; ++slot)
        slotFree = slotFree || m_objects[slot].status == 0;
    if (!slotFree)
        return;

    const Object &saucer = m_objects[saucerSlot];
    std::uint8_t heading = 0;
    if (saucer.status == largeSaucer) {
        heading = m_random.next();
    } else {
        // Where the ship is, in steps of 64 units, allowing for about 32 frames of the
        // saucer's own drift; the short way across the horizontal wrap where the
        // revision knows it.
        const Object &ship = m_objects[shipSlot];
        IntVector aim = ((ship.position - saucer.position) >> aimStepShift)
            - halfDown(saucer.velocity.to<int>());
        if (rulesOf(m_revision).aimsAcrossTheWrap && std::abs(aim.x) >= aimWrapSteps)
            aim.x = -aim.x;
        const std::uint8_t random = m_random.next();
        const int error = m_displayedScore * pointsPerTen < sharpAimScore
            ? (random & wideAimErrorMask) - wideAimErrorOffset
            : (random & sharpAimErrorMask) - sharpAimErrorOffset;
        heading = std::uint8_t(headingTowards(aim.x, aim.y) + error);
    }
    launchShot(firstSaucerShotSlot, saucerShotSlots, saucer, heading);
}

void Game::updateObjects()
{
    m_drawnSlots = 0;
    for (int slot = slotCount - 1; slot >= 0; --slot) {
        Object &o = m_objects[slot];
        if (o.status == 0)
            continue;
        bool drawn = true;
        if (isShotSlot(slot)) {
            moveObject(o, false);
            // Drawn in the frame its life runs out too, though no longer hit then.
            if (isTickFrame(m_frameCounter))
                --o.status;
        } else if (slot == saucerSlot) {
            if (o.status >= exploding) {
                drawn = stepExplosion(o);
                if (!drawn)
                    m_saucerTimer = m_saucerReload;
            } else if (!moveObject(o, true)) {
                o.status = 0; // left at the side, without points
                m_saucerTimer = m_saucerReload;
                drawn = false;
            }
        } else if (slot == shipSlot) {
            if (o.status >= exploding) {
                if (m_frameCounter & 1)
                    ++o.status;
                if (o.status == 0) {
                    o.position = shipStart;
                    drawn = false;
                }
            } else {
                moveObject(o, false);
            }
        } else if (Game::isAsteroidExploding(o)) {
            drawn = stepExplosion(o);
            if (!drawn && asteroidCount() == 0)
                m_waveDelay = waveDelayFrames;
        } else {
            moveObject(o, false);
        }
        if (drawn)
            m_drawnSlots |= std::uint64_t(1) << slot;
    }
    m_drawn = m_objects;
}

bool Game::moveObject(Object &o, bool leavesAtTheSides)
{
    const IntVector moved = o.position + o.velocity;
    if (leavesAtTheSides && (moved.x < 0 || moved.x >= fieldWidth))
        return false;
    o.position = wrapped(moved);
    return true;
}

bool Game::stepExplosion(Object &o)
{
    const int next
        = o.status + ((m_frameCounter & 1) ? explosionStepOddFrame : explosionStepEvenFrame);
    if (next >= explosionEnd) {
        o.status = 0; // the position stays: the next wave keeps its low bytes
        return false;
    }
    o.status = std::uint8_t(next);
    return true;
}

bool Game::canCollide(int slot, const Object &o)
{
    if (isAsteroidSlot(slot))
        return o.status != 0 && o.status < asteroidExploding;
    if (slot == shipSlot)
        return o.status == shipAlive;
    if (slot == saucerSlot)
        return o.status == smallSaucer || o.status == largeSaucer;
    return o.status != 0;
}

int Game::hitSize(int slot, const Object &o)
{
    if (isAsteroidSlot(slot))
        return hitSizeOfAsteroid(asteroidSize(o));
    if (slot == saucerSlot && o.status == largeSaucer)
        return mediumHitSize;
    return smallHitSize;
}

int Game::hitAddition(int slot, const Object &o)
{
    if (slot == shipSlot)
        return shipHitAddition;
    if (slot == saucerSlot)
        return o.status == smallSaucer ? smallSaucerHitAddition : largeSaucerHitAddition;
    return 0;
}

void Game::detectHits()
{
    for (int first = slotCount - 1; first >= shipSlot; --first) {
        if (!canCollide(first, m_objects[first]))
            continue;
        // Ship shots can hit the saucer, the ship and the asteroids; saucer shots
        // and the saucer the ship and the asteroids; the ship the asteroids.
        const int highest = isShipShotSlot(first) ? saucerSlot
            : first == shipSlot                   ? shipSlot - 1
                                                  : shipSlot;
        const int addition = hitAddition(first, m_objects[first]);
        for (int second = highest; second >= 0; --second) {
            const Object &o = m_objects[second];
            if (!canCollide(second, o))
                continue;
            if (touches(m_objects[first], o, hitSize(second, o) + addition)) {
                hit(first, second);
                break;
            }
        }
    }
}

void Game::hit(int first, int second)
{
    const bool byShipShot = isShipShotSlot(first);
    if (isShotSlot(first))
        m_objects[first].status = 0;

    if (isAsteroidSlot(second)) {
        const Cause cause = byShipShot ? ByShipShot
            : isShotSlot(first)        ? BySaucerShot
            : first == saucerSlot      ? BySaucer
                                       : ByShip;
        breakAsteroid(second, cause);
        if (first == saucerSlot)
            destroySaucer();
        else if (first == shipSlot)
            destroyShip(LostToAsteroid);
    } else if (second == shipSlot) {
        if (first == saucerSlot) {
            // The player scores the saucer that rams the ship.
            addScore(m_objects[saucerSlot].status == smallSaucer ? smallSaucerPoints
                                                                 : largeSaucerPoints);
            destroySaucer();
            destroyShip(LostToSaucer);
        } else {
            destroyShip(byShipShot ? LostToOwnShot : LostToSaucerShot);
        }
    } else if (second == saucerSlot) {
        ++m_stats.hits;
        if (m_objects[saucerSlot].status == smallSaucer) {
            ++m_stats.smallSaucersShot;
            addScore(smallSaucerPoints);
        } else {
            ++m_stats.largeSaucersShot;
            addScore(largeSaucerPoints);
        }
        destroySaucer();
    }
}

void Game::breakAsteroid(int slot, Cause cause)
{
    const Object parent = m_objects[slot];
    const int size = asteroidSize(parent);
    Object &explosion = m_objects[slot];
    explosion.status = explosionStart;
    explosion.velocity = {};
    m_asteroidHitHoldOff = asteroidHitHoldOffTicks;

    if (cause == ByShipShot) {
        ++m_stats.hits;
        ++m_stats.asteroidsShot[sizeIndexOf(size)];
    }
    if (cause == ByShipShot || cause == ByShip)
        addScore(pointsFor(size));

    if (size == SmallAsteroid)
        return;
    for (int piece = 0; piece < 2; ++piece) {
        const int free = freeAsteroidSlot();
        if (free < 0)
            return; // no room for this piece
        Object &o = m_objects[free];
        o.status = std::uint8_t((m_random.next() & shapeBits) | (size >> 1));
        o.position = parent.position;
        setAsteroidVelocity(o, parent.velocity);
        // The two pieces start a little apart.
        if (piece == 0)
            o.position.x ^= std::uint16_t(2 * (o.velocity.x & pieceJitterMask));
        else
            o.position.y ^= std::uint16_t(2 * (o.velocity.y & pieceJitterMask));
    }
}

int Game::freeAsteroidSlot() const
{
    for (int slot = firstAsteroidSlot + asteroidSlots - 1; slot >= firstAsteroidSlot; --slot) {
        if (m_objects[slot].status == 0)
            return slot;
    }
    return -1;
}

void Game::setAsteroidVelocity(Object &asteroid, Velocity parent)
{
    asteroid.velocity.x = std::int8_t(asteroidSpeed(parent.x, m_random.next()));
    for (int i = 0; i < velocitySpareCalls; ++i)
        m_random.next();
    asteroid.velocity.y = std::int8_t(asteroidSpeed(parent.y, m_random.next()));
}

void Game::destroySaucer()
{
    Object &saucer = m_objects[saucerSlot];
    saucer.status = explosionStart;
    saucer.velocity = {};
    m_saucerTimer = m_saucerReload;
}

void Game::updateWave()
{
    if (m_waveDelay > 0) {
        --m_waveDelay;
        return;
    }
    // A saucer holds the wave back, an exploding one too.
    if (asteroidCount() == 0 && m_objects[saucerSlot].status == 0)
        startWave();
}

void Game::startWave()
{
    ++m_wave;
    m_waveSize = std::uint8_t(std::min(maxWaveSize, m_waveSize + waveSizeStep));
    m_saucerTimer = saucerTimerAtWave;
    m_saucerThreshold = std::uint8_t(std::min(maxSaucerThreshold, m_saucerThreshold + 1));
    for (int slot = firstAsteroidSlot + m_waveSize - 1; slot >= firstAsteroidSlot; --slot) {
        Object &o = m_objects[slot];
        o.status = std::uint8_t((m_random.next() & shapeBits) | LargeAsteroid);
        setAsteroidVelocity(o, Velocity {});
        const std::uint8_t edge = m_random.next();
        int high = (edge >> 1) & edgeHighMask;
        if (edge & sideEdgeBit) {
            if (high >= yHighBytes)
                high &= yHighFold;
            o.position.x = 0;
            o.position.y = withHighByte(o.position.y, high);
        } else {
            o.position.x = withHighByte(o.position.x, high);
            o.position.y = 0;
        }
    }
}

void Game::addScore(int points)
{
    m_score += points;
    const int before = m_displayedScore;
    m_displayedScore = (before + points / pointsPerTen) % displayedScoreWrap;
    // The ten-thousands digit changes on each 10,000, and when the score wraps.
    if (before / extraLifeTens != m_displayedScore / extraLifeTens) {
        ++m_lives;
        ++m_stats.extraLives;
    }
}
