/*
 * Runs the game one frame at a time: step takes the key byte, picks out fresh presses of fire and
 * hyperspace, then moves every object, resolves collisions, and advances the ship, saucer, wave
 * and explosion timers in that fixed order. Positions live on a field that wraps at every edge,
 * and wrappedOffset gives the shortest offset between two points, so touches works across the
 * edges. Asteroids, shots and explosions are kept in vectors, and the saucer is optional. During
 * collide, m_asteroidGone marks destroyed asteroids while splitAsteroid appends their children.
 * All random choices draw from m_random, seeded by the constructor.
 */
#include "sim/game.h"

#include "app/headingtable.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double degreesToRadians = 3.14159265358979323846 / 180.0;

// Maps value into [low, low + span). std::fmod keeps the sign of its first argument, so a negative
// remainder gets span added: with low 0 and span 1024, -5 becomes 1019.
double wrapInto(double value, double low, double span)
{
    value = std::fmod(value - low, span);
    if (value < 0)
        value += span;
    return value + low;
}

// Folds a difference into [-span/2, span/2), the shorter way round the field. With span 1024, 1000
// becomes -24, -600 becomes 424, and exactly 512 becomes -512.
double foldDelta(double delta, double span)
{
    delta = std::fmod(delta, span);
    if (delta >= span / 2)
        delta -= span;
    else if (delta < -span / 2)
        delta += span;
    return delta;
}

double lengthOf(Game::Vec v)
{
    return std::sqrt(v.x * v.x + v.y * v.y);
}

Game::Vec inDirection(double degrees, double length)
{
    return { std::cos(degrees * degreesToRadians) * length,
             std::sin(degrees * degreesToRadians) * length };
}

} // namespace

// The saucer countdown is drawn before the first wave's asteroids, which fixes the order of the
// first random draws.
Game::Game(std::uint64_t seed) : m_random(seed)
{
    restartSaucerCountdown();
    spawnWave();
}

// Once the game is over, nothing moves and frames stop being counted. Control comes before moving,
// so a fresh shot or a push of thrust moves in the same frame. Collisions come before updateShip,
// so a ship that returns this frame is first tested in the next one.
void Game::step(std::uint8_t keys)
{
    if (m_over)
        return;
    ++m_stats.frames;

    // Fire and hyperspace act on the frame they are pressed in, not while held.
    const bool fireNow = (keys & KeyFire) && !(m_previousKeys & KeyFire);
    const bool hyperspaceNow = (keys & KeyHyperspace) && !(m_previousKeys & KeyHyperspace);
    // This is stored on every frame, even while the ship is away, so fire held through a respawn
    // does not shoot on return.
    m_previousKeys = keys;

    // Only controlShip sets this again, so a ship that is not Playing never shows thrust.
    m_ship.thrusting = false;
    if (m_ship.state == Playing)
        controlShip(keys, fireNow, hyperspaceNow);
    moveObjects();
    collide();
    updateShip();
    updateSaucer();
    updateWave();
    updateExplosions();
}

bool Game::canFire() const
{
    return m_ship.state == Playing && int(m_shipShots.size()) < maxShipShots;
}

void Game::setScore(int score)
{
    m_score = score;
    // The next extra life comes at the next multiple of extraLifeEvery strictly above score. If
    // that were 10000, both 23500 and 20000 would give 30000, and no life is awarded for a
    // threshold already reached.
    m_nextExtraLife = (score / extraLifeEvery + 1) * extraLifeEvery;
}

double Game::radiusOf(Size size)
{
    switch (size) {
    case Large:
        return largeAsteroidRadius;
    case Medium:
        return mediumAsteroidRadius;
    case Small:
        // Small falls through to the shared return, so any value not Large or Medium also gets the
        // small radius.
        break;
    }
    return smallAsteroidRadius;
}

double Game::radiusOf(const Saucer &saucer)
{
    return saucer.small ? smallSaucerRadius : largeSaucerRadius;
}

int Game::scoreOf(Size size)
{
    switch (size) {
    case Large:
        return largeAsteroidScore;
    case Medium:
        return mediumAsteroidScore;
    case Small:
        break;
    }
    return smallAsteroidScore;
}

Game::Vec Game::wrappedOffset(Vec from, Vec to)
{
    return { foldDelta(to.x - from.x, fieldWidth), foldDelta(to.y - from.y, fieldHeight) };
}

Game::Vec Game::wrapped(Vec position)
{
    return { wrapInto(position.x, fieldLeft, fieldWidth),
             wrapInto(position.y, fieldBottom, fieldHeight) };
}

Game::Vec Game::headingVector(std::uint8_t headingIndex)
{
    return inDirection(HeadingTable::entry(headingIndex).exactAngle, 1.0);
}

bool Game::touches(Vec a, Vec b, double distance)
{
    return lengthOf(wrappedOffset(a, b)) < distance;
}

void Game::controlShip(std::uint8_t keys, bool fireNow, bool hyperspaceNow)
{
    const bool left = keys & KeyLeft;
    const bool right = keys & KeyRight;
    // Both keys together cancel out. headingIndex is a uint8_t, so turning wraps between 255 and
    // 0.
    if (left && !right)
        ++m_ship.headingIndex;
    else if (right && !left)
        --m_ship.headingIndex;

    const Vec heading = headingVector(m_ship.headingIndex);
    // Thrust is added and then the speed is clipped to maxShipSpeed, keeping its direction.
    // Friction follows on every frame, with or without thrust, so the speed left after a frame is
    // at most maxShipSpeed * frictionPerFrame.
    if (keys & KeyThrust) {
        m_ship.thrusting = true;
        m_ship.velocity.x += heading.x * thrustPerFrame;
        m_ship.velocity.y += heading.y * thrustPerFrame;
        const double speed = lengthOf(m_ship.velocity);
        if (speed > maxShipSpeed) {
            m_ship.velocity.x *= maxShipSpeed / speed;
            m_ship.velocity.y *= maxShipSpeed / speed;
        }
    }
    m_ship.velocity.x *= frictionPerFrame;
    m_ship.velocity.y *= frictionPerFrame;

    // The shot starts shipNoseOffset ahead of the ship along its heading and carries the ship's
    // velocity plus shotSpeed.
    if (fireNow && canFire()) {
        Shot shot;
        shot.position = wrapped({ m_ship.position.x + heading.x * shipNoseOffset,
                                  m_ship.position.y + heading.y * shipNoseOffset });
        shot.velocity = { m_ship.velocity.x + heading.x * shotSpeed,
                          m_ship.velocity.y + heading.y * shotSpeed };
        m_shipShots.push_back(shot);
        ++m_stats.shotsFired;
    }

    // Hyperspace can happen in the same frame as a shot. Once the ship leaves Playing, it is
    // neither moved nor tested in collisions until updateShip brings it back.
    if (hyperspaceNow) {
        m_ship.state = InHyperspace;
        m_ship.framesToReturn = hyperspaceFrames;
        ++m_stats.hyperspaceJumps;
    }
}

void Game::moveObjects()
{
    if (m_ship.state == Playing) {
        m_ship.position = wrapped(
            { m_ship.position.x + m_ship.velocity.x, m_ship.position.y + m_ship.velocity.y });
    }
    for (Asteroid &asteroid : m_asteroids) {
        asteroid.position = wrapped({ asteroid.position.x + asteroid.velocity.x,
                                      asteroid.position.y + asteroid.velocity.y });
    }
    moveShots(m_shipShots);
    moveShots(m_saucerShots);

    // Only the saucer's height wraps. Crossing either side edge removes it and starts the wait for
    // the next one.
    if (m_saucer) {
        Saucer &saucer = *m_saucer;
        const double x = saucer.position.x + saucer.velocity.x;
        // It crosses once and leaves at the far side; only its height wraps.
        if (x < fieldLeft || x >= fieldLeft + fieldWidth) {
            m_saucer.reset();
            restartSaucerCountdown();
        } else {
            saucer.position = { x, wrapped({ x, saucer.position.y + saucer.velocity.y }).y };
        }
    }
}

// Spent shots are removed before moving. A shot whose counter reaches 0 in this frame is still
// present for collisions and drawing, and it goes at the start of the next frame.
void Game::moveShots(std::vector<Shot> &shots)
{
    // A shot is on the screen for shotLifeFrames frames, the one it was fired in first.
    shots.erase(std::remove_if(shots.begin(), shots.end(),
                               [](const Shot &shot) { return shot.framesLeft <= 0; }),
                shots.end());
    for (Shot &shot : shots) {
        shot.position
            = wrapped({ shot.position.x + shot.velocity.x, shot.position.y + shot.velocity.y });
        --shot.framesLeft;
    }
}

void Game::collide()
{
    // Asteroids split while this runs are appended and take part only from the
    // next frame on; the ones destroyed are marked and removed at the end.
    const std::size_t count = m_asteroids.size();
    // The flags cover only the asteroids present at the start. splitAsteroid treats any index past
    // them, a child added this frame, as alive.
    m_asteroidGone.assign(count, false);

    // Returns the lowest-indexed asteroid among those present at the start and not yet destroyed
    // within the combined radius. Children added this frame are never returned.
    auto firstAsteroidHit
        = [this, count](Vec point, double extraRadius) -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < count; ++i) {
            if (!m_asteroidGone[i]
                && touches(point, m_asteroids[i].position,
                           radiusOf(m_asteroids[i].size) + extraRadius))
                return i;
        }
        return std::nullopt;
    };

    // A ship shot tests the asteroids first and the saucer only if it missed them all, so one shot
    // destroys at most one thing.
    for (auto shot = m_shipShots.begin(); shot != m_shipShots.end();) {
        if (const auto hit = firstAsteroidHit(shot->position, 0.0)) {
            const Size size = m_asteroids[*hit].size;
            ++m_stats.hits;
            ++m_stats.asteroidsShot[size];
            splitAsteroid(*hit);
            addScore(scoreOf(size));
            shot = m_shipShots.erase(shot);
        } else if (m_saucer && touches(shot->position, m_saucer->position, radiusOf(*m_saucer))) {
            ++m_stats.hits;
            if (m_saucer->small) {
                ++m_stats.smallSaucersShot;
                addScore(smallSaucerScore);
            } else {
                ++m_stats.largeSaucersShot;
                addScore(largeSaucerScore);
            }
            destroySaucer();
            shot = m_shipShots.erase(shot);
        } else {
            ++shot;
        }
    }

    // Saucer shots split asteroids as well, but they score nothing.
    for (auto shot = m_saucerShots.begin(); shot != m_saucerShots.end();) {
        if (const auto hit = firstAsteroidHit(shot->position, 0.0)) {
            splitAsteroid(*hit);
            shot = m_saucerShots.erase(shot);
        } else if (m_ship.state == Playing
                   && touches(shot->position, m_ship.position, shipRadius)) {
            loseShip(LostToSaucerShot);
            shot = m_saucerShots.erase(shot);
        } else {
            ++shot;
        }
    }

    if (m_ship.state == Playing) {
        // Hitting an asteroid both splits it and loses the ship. The test distance is the sum of
        // both radii.
        if (const auto hit = firstAsteroidHit(m_ship.position, shipRadius)) {
            splitAsteroid(*hit);
            loseShip(LostToAsteroid);
        } else if (m_saucer
                   && touches(m_ship.position, m_saucer->position,
                              radiusOf(*m_saucer) + shipRadius)) {
            destroySaucer();
            loseShip(LostToSaucer);
        }
    }

    if (m_saucer) {
        // A saucer that runs into an asteroid destroys both, without scoring.
        if (const auto hit = firstAsteroidHit(m_saucer->position, radiusOf(*m_saucer))) {
            splitAsteroid(*hit);
            destroySaucer();
        }
    }

    // This compacts the vector in place and keeps the order. Destroyed originals are skipped, and
    // every child appended during this call stays.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < m_asteroids.size(); ++i) {
        if (i < count && m_asteroidGone[i])
            continue;
        m_asteroids[kept++] = m_asteroids[i];
    }
    m_asteroids.resize(kept);
}

void Game::splitAsteroid(std::size_t index)
{
    m_asteroidGone[index] = true;
    // The parent is copied because push_back below may reallocate m_asteroids.
    const Asteroid parent = m_asteroids[index];
    explode(parent.position, ExplodedAsteroid);
    if (parent.size == Small)
        return;

    // The count covers the originals not destroyed plus the children already appended. With alive
    // at maxAsteroids - 1, only one child is made, and at maxAsteroids none is.
    int alive = 0;
    for (std::size_t i = 0; i < m_asteroids.size(); ++i) {
        if (i >= m_asteroidGone.size() || !m_asteroidGone[i])
            ++alive;
    }
    const Size childSize = parent.size == Large ? Medium : Small;
    for (int child = 0; child < 2 && alive < maxAsteroids; ++child, ++alive) {
        Asteroid piece;
        piece.position = parent.position;
        piece.velocity = randomVelocity(childSize);
        piece.size = childSize;
        piece.shape = 1 + m_random.below(asteroidShapes);
        m_asteroids.push_back(piece);
    }
}

void Game::destroySaucer()
{
    // The caller must have checked that m_saucer is set.
    explode(m_saucer->position, ExplodedSaucer);
    m_saucer.reset();
    restartSaucerCountdown();
}

void Game::loseShip(LossCause cause)
{
    explode(m_ship.position, ExplodedShip);
    ++m_stats.livesLost;
    ++m_stats.lossesBy[cause];
    m_ship.state = Respawning;
    // The ship returns after this delay, through the centre check in updateShip.
    m_ship.framesToReturn = respawnDelayFrames;
    m_ship.velocity = {};
    // Lives never go below 0. m_over makes step return at once from the next frame on.
    if (--m_lives <= 0) {
        m_lives = 0;
        m_over = true;
    }
}

void Game::addScore(int points)
{
    m_score += points;
    // The loop awards every threshold passed, so one jump in score across two multiples gives two
    // lives.
    while (m_score >= m_nextExtraLife) {
        ++m_lives;
        ++m_stats.extraLives;
        m_nextExtraLife += extraLifeEvery;
    }
}

void Game::explode(Vec position, ExplosionKind kind)
{
    Explosion explosion;
    explosion.position = position;
    explosion.kind = kind;
    m_explosions.push_back(explosion);
}

void Game::updateShip()
{
    if (m_over || m_ship.state == Playing)
        return;
    // The counter reaches 0 and acts in the same frame. While the centre is not clear, it stays at
    // 0 and the check is repeated on every frame.
    if (m_ship.framesToReturn > 0)
        --m_ship.framesToReturn;
    if (m_ship.framesToReturn > 0)
        return;

    if (m_ship.state == InHyperspace) {
        m_ship.position = randomPosition();
        m_ship.velocity = {};
        // The ship can be lost on arrival from hyperspace. loseShip sets Respawning, so it then
        // comes back through the centre.
        if (m_random.chance(hyperspaceLossChance)) {
            loseShip(LostInHyperspace);
            return;
        }
        m_ship.state = Playing;
    } else if (centreIsClear()) {
        m_ship.position = { centreX, centreY };
        m_ship.velocity = {};
        m_ship.state = Playing;
    }
}

bool Game::centreIsClear() const
{
    const Vec centre { centreX, centreY };
    for (const Asteroid &asteroid : m_asteroids) {
        if (touches(centre, asteroid.position, radiusOf(asteroid.size) + respawnClearance))
            return false;
    }
    if (m_saucer && touches(centre, m_saucer->position, radiusOf(*m_saucer) + respawnClearance))
        return false;
    for (const Shot &shot : m_saucerShots) {
        if (touches(centre, shot.position, respawnClearance))
            return false;
    }
    return true;
}

void Game::updateSaucer()
{
    if (!m_saucer) {
        // This countdown runs only while no saucer is present.
        if (--m_saucerCountdown <= 0)
            spawnSaucer();
        return;
    }
    Saucer &saucer = *m_saucer;
    if (--saucer.courseFrames <= 0) {
        saucer.courseFrames = saucerCourseFrames;
        saucer.velocity.y = randomClimb();
    }
    if (--saucer.fireFrames <= 0) {
        saucer.fireFrames = saucer.small ? smallSaucerFireFrames : largeSaucerFireFrames;
        // The fire timer restarts even when the shot limit stops this shot.
        if (int(m_saucerShots.size()) < maxSaucerShots)
            fireSaucerShot();
    }
}

void Game::spawnSaucer()
{
    // The chance of a small saucer grows with the score, up to smallSaucerMaxChance.
    const double smallChance = std::min(
        smallSaucerMaxChance, smallSaucerBaseChance + m_score * smallSaucerChancePerPoint);
    Saucer saucer;
    saucer.small = m_random.chance(smallChance);
    const bool fromLeft = m_random.chance(saucerFromLeftChance);
    const double speed = saucer.small ? smallSaucerSpeed : largeSaucerSpeed;
    // A saucer from the right starts at the last position inside the field, not on its edge.
    saucer.position = { fromLeft ? fieldLeft : fieldLeft + fieldWidth - 1,
                        m_random.uniform(fieldBottom, fieldBottom + fieldHeight) };
    saucer.velocity = { fromLeft ? speed : -speed, randomClimb() };
    saucer.fireFrames = saucer.small ? smallSaucerFireFrames : largeSaucerFireFrames;
    m_saucer = saucer;
}

void Game::fireSaucerShot()
{
    const Saucer &saucer = *m_saucer;
    double angle = m_random.uniform(0.0, 360.0);
    // A small saucer aims along the shortest wrapped offset to a Playing ship, with a random
    // error. Otherwise it fires in a random direction.
    if (saucer.small && m_ship.state == Playing) {
        const Vec toShip = wrappedOffset(saucer.position, m_ship.position);
        angle = std::atan2(toShip.y, toShip.x) / degreesToRadians
            + m_random.uniform(-smallSaucerAimError, smallSaucerAimError);
    }
    const Vec direction = inDirection(angle, shotSpeed);
    Shot shot;
    shot.position = saucer.position;
    shot.velocity = { saucer.velocity.x + direction.x, saucer.velocity.y + direction.y };
    m_saucerShots.push_back(shot);
}

void Game::updateWave()
{
    if (!m_asteroids.empty())
        return;
    // A value of -1 means no countdown is running. The first frame with no asteroids sets the
    // countdown and decrements it in the same frame, so the new wave comes on the
    // waveDelayFrames-th empty frame, and the value returns to -1.
    if (m_waveCountdown < 0)
        m_waveCountdown = waveDelayFrames;
    if (--m_waveCountdown <= 0) {
        m_waveCountdown = -1;
        spawnWave();
    }
}

void Game::spawnWave()
{
    ++m_wave;
    // Each wave adds moreAsteroidsPerWave asteroids, up to maxWaveAsteroids.
    const int count
        = std::min(maxWaveAsteroids, firstWaveAsteroids + moreAsteroidsPerWave * (m_wave - 1));
    for (int i = 0; i < count; ++i) {
        Asteroid asteroid;
        // The position is drawn again until it lies at least waveClearance from the ship's
        // position, wherever the ship is.
        do {
            asteroid.position = randomPosition();
        } while (touches(asteroid.position, m_ship.position, waveClearance));
        asteroid.velocity = randomVelocity(Large);
        asteroid.size = Large;
        asteroid.shape = 1 + m_random.below(asteroidShapes);
        m_asteroids.push_back(asteroid);
    }
}

void Game::updateExplosions()
{
    // An explosion made in collide is already counted down in the same frame's update.
    for (Explosion &explosion : m_explosions)
        --explosion.framesLeft;
    m_explosions.erase(std::remove_if(m_explosions.begin(), m_explosions.end(),
                                      [](const Explosion &e) { return e.framesLeft <= 0; }),
                       m_explosions.end());
}

Game::Vec Game::randomVelocity(Size size)
{
    // range points at a pair: the least and the greatest speed for that size.
    const double *range = size == Large ? largeAsteroidSpeed
        : size == Medium                ? mediumAsteroidSpeed
                                        : smallAsteroidSpeed;
    return inDirection(m_random.uniform(0.0, 360.0), m_random.uniform(range[0], range[1]));
}

void Game::restartSaucerCountdown()
{
    // The wait is drawn from saucerIntervalMinFrames to saucerIntervalMaxFrames, both included.
    m_saucerCountdown = saucerIntervalMinFrames
        + m_random.below(saucerIntervalMaxFrames - saucerIntervalMinFrames + 1);
}

double Game::randomClimb()
{
    // Level, up or down, equally likely.
    return saucerClimbSpeed * (m_random.below(3) - 1);
}

Game::Vec Game::randomPosition()
{
    return { m_random.uniform(fieldLeft, fieldLeft + fieldWidth),
             m_random.uniform(fieldBottom, fieldBottom + fieldHeight) };
}
