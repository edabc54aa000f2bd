// What a check hands over to when its result is "OK": the update installation
// and the new-version notice.
#pragma once

// True when the update setup ran and succeeded.
bool PerformAutoUpdate();
// True when the notice was shown or the download page opened.
bool PerformAutoInform();
