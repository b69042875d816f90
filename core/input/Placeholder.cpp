// The input library's first sources arrive with its first feature.
