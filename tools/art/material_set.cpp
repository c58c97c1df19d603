#include "material_set.h"

#include "art_writer.h"

void MaterialSet::writeAll(ArtWriter &writer, const QString &folder)
{
    Q_UNUSED(writer);
    Q_UNUSED(folder);
}
