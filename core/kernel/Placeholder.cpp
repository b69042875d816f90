// The kernel library's first sources arrive with its first feature.
