#pragma once

// Resource IDs shared by pellmora.rc and the code.
#define IDI_PELLMORA 1
