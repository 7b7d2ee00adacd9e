#ifndef TARGETCHOICE_H
#define TARGETCHOICE_H

struct TargetObject;

// The target chosen in one frame, handed from selection to aiming. Kept by value in
// the application object, so handing it over allocates nothing and nothing leaks.
struct TargetChoice
{
    bool urgent = false;
    TargetObject *object = nullptr; // a record of the current frame, not owned
};

#endif // TARGETCHOICE_H
