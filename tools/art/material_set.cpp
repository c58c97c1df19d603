// SPDX-License-Identifier: GPL-3.0-or-later
#include "material_set.h"

#include "art_writer.h"
#include "body_art.h"
#include "face_art.h"
#include "prop_art.h"

namespace {

// Writes the sample library by pairing lists of species, poses, expressions and props with
// numbered file names. List positions drive everything: the zero-based index picks the picture,
// and this helper turns it into a two-digit name counted from one, so 0 gives "01.png" and 11
// gives "12.png". Reordering a source list therefore changes what existing file names show.
QString numbered(int index)
{
    return QStringLiteral("%1.png").arg(index + 1, 2, 10, QLatin1Char('0'));
}

// One body folder; `name` becomes part of the output path.
struct BodyCategory {
    QString name;
    BodyArt::Species species;
    // The face each pose wears in the "have face" variant, pose by pose.
    QList<FaceArt::Expression> faces;
};

} // namespace

void MaterialSet::writeAll(ArtWriter &writer, const QString &folder)
{
    using E = FaceArt::Expression;
    // Each face list needs at least as many entries as BodyArt::poses(), because the loop below
    // reads it with at(i) for each pose. Adding a pose means extending all four lists.
    const QList<BodyCategory> bodies = {
        {QStringLiteral("熊猫人"), BodyArt::Species::Panda,
         {E::Happy, E::Laugh, E::Smug, E::Grin, E::Crying, E::Deadpan}},
        {QStringLiteral("小猫"), BodyArt::Species::Kitten,
         {E::Love, E::StarEyes, E::Angry, E::Laugh, E::Sleepy, E::Speechless}},
        {QStringLiteral("火柴人"), BodyArt::Species::StickFigure,
         {E::Wink, E::Scream, E::Rage, E::SideEye, E::Wail, E::Nervous}},
        {QStringLiteral("兔兔"), BodyArt::Species::Bunny,
         {E::Happy, E::Shocked, E::Smug, E::Derp, E::Crying, E::Dizzy}},
    };
    const QList<BodyArt::Pose> poses = BodyArt::poses();
    for (const BodyCategory &category : bodies) {
        const QString base = folder + QStringLiteral("/body/") + category.name;
        for (int i = 0; i < poses.size(); ++i) {
            // Both variants share the same number, so a faceless body and its counterpart with a
            // face can be matched by file name.
            writer.write(base + QStringLiteral("/no face/") + numbered(i),
                         BodyArt::picture(category.species, poses.at(i)));
            writer.write(base + QStringLiteral("/have face/") + numbered(i),
                         BodyArt::picture(category.species, poses.at(i), category.faces.at(i)));
        }
    }

    const QString faces = folder + QStringLiteral("/face/");
    const QList<E> cute = FaceArt::cuteExpressions();
    for (int i = 0; i < cute.size(); ++i)
        writer.write(faces + QStringLiteral("表情/") + numbered(i),
                     FaceArt::facePicture(cute.at(i)));
    const QList<E> wild = FaceArt::wildExpressions();
    for (int i = 0; i < wild.size(); ++i)
        writer.write(faces + QStringLiteral("暴走/") + numbered(i),
                     FaceArt::facePicture(wild.at(i)));
    const QList<PropArt::Prop> props = PropArt::all();
    for (int i = 0; i < props.size(); ++i)
        writer.write(faces + QStringLiteral("道具/") + numbered(i),
                     PropArt::picture(props.at(i)));
}
