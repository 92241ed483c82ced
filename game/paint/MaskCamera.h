#pragma once

#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"
#include "engine/core/Vector2.h"
#include "engine/core/Vector3.h"
#include "engine/render/Camera.h"
#include "engine/render/Texture.h"
#include "game/core/Singleton.h"
#include "game/paint/CoverageGrid.h"

#include <memory>
#include <string>

namespace quillory {

// The level's painting, on its orthographic top-down mask camera. Two sides kept together:
//   seen     brush marks and building stamps lie on the layer "Brush"; the mask camera draws that
//            layer into the paint texture brushRT and never clears its colour, so marks stay for the
//            round. The ground's materials read brushRT through the shader globals set here.
//   counted  the coverage grid: which ground cells are painted, and the painted share in percent,
//            which ends the round at 100 and feeds the HUD.
// Every painter stamps its rectangle through UpdateGrid. The camera's orthographic size is the
// level's half-size L: the level is the square from -L to +L on world x and z.
//
// Authored fields: maskCamera (path; its own object's camera when left out), brushRT and clearTex
// (texture resource names), gridSize (cells per side, 2048; 1 to CoverageGrid::kMaxSize).
class MaskCamera : public Singleton<MaskCamera> {
public:
    engine::Ref<engine::Camera> maskCamera;
    std::shared_ptr<engine::RenderTexture> brushRT;
    std::shared_ptr<engine::Texture> clearTex;
    int gridSize = 2048;
    // The half-painted start images of a team match ("bw": positive x painted; "bwFlipped": negative
    // x); none when the resources are absent or not pictures.
    std::shared_ptr<engine::Texture2D> bwTex;
    std::shared_ptr<engine::Texture2D> bwTexFlipped;

    // The layer the mask camera draws: "Brush" in the physics settings' layer names, else 8.
    static int BrushLayer();
    static constexpr int kDefaultBrushLayer = 8;

    // Paints (state true) or unpaints the rectangle centred on (position.x, position.z) of full width
    // size.x along x and size.y along z, then reports the painted share to the HUD, if one is known,
    // whether or not a cell changed.
    void UpdateGrid(engine::Vector3 position, engine::Vector2 size, bool state);
    // A team match's start: the paint texture gets the team's half-painted image and the grid the
    // matching half (team 1: positive x); then the share (50 for an even grid) goes to the HUD.
    void InitMPGrid(int myTeam);

    float PercentCompleted() const { return grid.PercentCompleted(); }
    int CellsActiveCount() const { return grid.CellsActiveCount(); }
    const CoverageGrid& Grid() const { return grid; }

    static void Describe(engine::FieldList<MaskCamera>& f);
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void ClearPaint();
    void PublishPaintTexture();
    void ReportPercent();

    CoverageGrid grid;
    std::string brushRTName = "brushRT";
    std::string clearTexName;
};

} // namespace quillory
