// Drive queries of the payload reader: the cluster size of a folder's drive
// and the space a payload needs there.
#include <windows.h>

#include "payload/PackX.h"

uint32_t ClusterSize(const std::string& folder) {
  // The drive root is taken as the first three characters ("C:\").
  std::string root = folder.substr(0, 3);
  DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, totalClusters = 0;
  if (root.empty() ||
      !GetDiskFreeSpaceA(root.c_str(), &sectorsPerCluster, &bytesPerSector, &freeClusters, &totalClusters))
    return 0;
  uint64_t size = uint64_t(sectorsPerCluster) * bytesPerSector;
  return size > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(size);
}

double TGFileInfo::SpaceRequired(const std::string& folder) const {
  return double(SpaceForCluster(header, ClusterSize(folder)));
}
