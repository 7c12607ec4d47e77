// The members screen's logic lives in this folder.
