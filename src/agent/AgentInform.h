// The new-version notice that a check shows instead of installing when the
// information file asks for it ([General] AutoInform=1).
#pragma once

// Fetches the inform file from the update folder, checks its agent token and
// shows its text with a button to the download page (or, without a text,
// opens the page). True when the notice was shown or the page was opened;
// then the announced version counts as the installed one, so the notice
// comes once per version.
bool PerformAutoInform();
