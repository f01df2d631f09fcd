#include "support/url_recorder.h"
