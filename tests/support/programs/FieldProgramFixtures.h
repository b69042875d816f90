#pragma once

// The Field program over the smallest field map: to be filled.
