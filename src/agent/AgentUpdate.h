// What a check hands over to when its result is "OK" and the information file
// asks for an update: the update installation.
#pragma once

// True when the update setup ran and succeeded.
bool PerformAutoUpdate();
