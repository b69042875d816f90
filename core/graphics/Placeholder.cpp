// The graphics library's first sources arrive with its first feature.
