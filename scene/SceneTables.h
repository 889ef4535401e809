#pragma once
// The engine's scene in fixed tables: one ObjRecord per primitive object, one
// LightRecord per light, the mesh groups with their vertices and faces, and the
// per-frame tables of camera, zoom, view range and focus. The loader fills
// them once per run; motion, preselection and the ray tracer read them and keep
// their per-frame working values in them. Field order and types are part of the
// contract with those stages: append nothing in the middle.

#include <cstdint>

constexpr int32_t MaxObjects = 800;
constexpr int32_t MaxLights = 9;
constexpr int32_t MaxLightNodes = 256;
constexpr int32_t MaxFrames = 10000;

// Mesh storage. Every face is one object, so the faces of all groups fit in
// MaxObjects entries; each group owns at least its anchor object. The vertex
// table holds the built-in meshes many times over and the polygon files'
// vertices; face indices are 16-bit.
constexpr int32_t MaxMeshGroups = MaxObjects;
constexpr int32_t MaxMeshFaces = MaxObjects;
constexpr int32_t MaxMeshVertices = 16384;

// ObjRecord.Kind
enum ObjKind : int32_t {
    KindAnchor = 0,
    KindSphere = 1,
    KindPlaneY = 2,
    KindPlaneX = 3,
    KindPlaneZ = 4,
    KindCylinderZ = 5,
    KindCylinderY = 6,
    KindCylinderX = 7,
    KindEllipsoid = 10,
    KindEllipsoidMoved = 11,  // never built; motion treats it like 10
    KindDiscY = 12,
    KindDiscX = 13,
    KindDiscZ = 14,
    KindTriangle = 15,
    KindDiagonal = 16,
    KindQuad = 17,
};
constexpr int32_t ObjKindCount = 18;

struct ObjRecord {
    int32_t Kind;
    int32_t Parent;  // parent null object; followed only when > 0; -1 none
    float CutDist;
    float PosX, PosY, PosZ;
    float RestX, RestY, RestZ;
    float* PathX;  // per-frame path of a null object (MaxFrames floats), owned by SceneState
    float* PathY;
    float* PathZ;
    float CutNormX, CutNormY, CutNormZ;  // cut normal; for discs the ellipse coefficients
    float NormalX, NormalY, NormalZ;
    float AxisScaleX, AxisScaleY, AxisScaleZ;
    float AxisScale2X, AxisScale2Y, AxisScale2Z;
    float MapScale;
    float Radius2;
    float VolRadiusFactor;
    float BoundRadius;
    float InvRadius;
    float InvRadius2;
    float ShapeParam1, ShapeParam2;
    float XyzDummy0;
    float Add;
    float XyzDummy1;
    int32_t Ani;
    int32_t Tex;
    int32_t Tet, TetParam;
    float Tx1, Ty1;
    float Tx1Fixed, Ty1Fixed;
    float Tx2, Ty2;
    float TexScaleX, TexScaleY, TexScaleZ;
    float TexScaleFixedX, TexScaleFixedY, TexScaleFixedZ;
    uint8_t Gen;
    uint8_t ViewRayFlag, ShaRayFlag;
    float SurfParam0;
    float ReflScale;
    int32_t Reflect;
    int32_t ReflInv;
    int32_t MirrKind;
    float BumpParam;
    float Glow;
    int32_t GlowTex, MirrTex, BumpTex;
    int32_t Bmn;
    int32_t DiffTex;
    int32_t Pht;
    int32_t SpecTex;
    int32_t Dft;
    int32_t ShgTex;
    int32_t TexBase, GloBase, MirBase, BumBase, PhtBase, DftBase;
    int32_t Shg;
    float BumpParam2;
    int32_t Bup, Bup2;
    int32_t Bx, By;
    int32_t Rad;
    int32_t Rd1, Rd2, Rd3;
    int32_t Rdm;
    void* SpaceTable;   // procedural space of a textured sphere, null none
    void* RampTable;    // colour ramp of a textured sphere, null none
    int8_t SpaceIndex;  // 1-based, 0 none
    int8_t RampIndex;   // 1-based, 0 none
    uint8_t VolClass;
    float VolParam0, VolParam1, VolParam2;
    int32_t SceneParam16c;
    int32_t ExcludeMode;
    int32_t ExcludeGroup;
    uint8_t ExcludeAny;
    uint8_t GroupSize;
    float ViewPyramidPlanes[3][4];
    uint8_t RadioSource;
    uint8_t ReceiveShadow;
    uint8_t TwoSided;
    uint8_t BspCandidate;
    uint8_t VolDensityMode, VolByte1, VolByte2;
    float VolDist;
    float VolParam3, VolParam4;
    float VolParam5, VolParam6, VolParam7, VolParam8;
    int32_t VolSpaceKind;
    float VolSpaceScale, VolSpaceDrift;
    uint8_t UnseenByCamera;
    uint8_t UnseenByRays;
    float PolyNormX, PolyNormY, PolyNormZ;
    float CornerX[4], CornerY[4], CornerZ[4];
    float PolyEdge[9];
    float MinX, MaxX, MinY, MaxY, MinZ, MaxZ;
    float NormBox[6];
    float RayBox[6];
    float MoveParam0, MoveParam1, MoveParam2, MoveParam3, MoveParam4, MoveParam5;
    float MoveParam6, MoveParam7, MoveParam8, MoveParam9, MoveParam10, MoveParam11;
    float ShaBox[6], ShaBox2[6];
    uint8_t RayNull0, RayNull1;
    // Squared camera distance of a reflecting object (preselection), hence float.
    float VisFlag;
    float XyzDummy2, XyzDummy3, XyzDummy4, XyzDummy5, XyzDummy6, XyzDummy7, XyzDummy8, XyzDummy9,
        XyzDummy10;
    float MirrBox[6];
    float HitX, HitY, HitZ;
    float TexAddU, TexAddV;
    float VolColorR, VolColorG, VolColorB;
    float ShaRange0, ShaRange1, ShaRange2, ShaRange3;
    int32_t VolParam9;
    uint8_t VolSphereFlag;
    float ShaParam364;
    float HitU, HitV;
    // Cylinders: the last stored hit took the root CutDist does not pick (the
    // other wall, seen past a cut-away half or an open end), so its normal
    // faces the other way.
    uint8_t HitOtherRoot;
    float UvU[4], UvV[4];
    float SurfParam390;
    int32_t MeshId;
    float Pho;
    int32_t Phm;
    float Dii;
    int32_t Dim;
};

struct LightRecord {
    int32_t ShadowType;
    int32_t Parent;  // parent null object; followed only when >= 1
    float PosX, PosY, PosZ;
    float Box[6];
    float RestX, RestY, RestZ;
    float Range;
    float RangeBox;
    float Falloff;
    float Falloff2;
    float InvRange2;
    float ColorR, ColorG, ColorB;  // colour x intensity / 256 x 65536
    float RadioColorR, RadioColorG, RadioColorB;
    int32_t FlareObj;  // object of the light's flare sphere, -1 none
    uint8_t Active;
    uint8_t Flicker;
    int32_t StreakIntensity;
    float StreakDensity;
    float StreakSharpness;
    float FlareIntensity;
    float FlareOpacity;
    uint8_t StarFilter;
    uint8_t FlareRotation;
    int32_t FadeFlag;
    int32_t NominalDistance;
    int32_t VolByte;
    float RingSize;
    float AreaSizeX, AreaSizeY, AreaSizeZ;
    int32_t AreaNodeLimit;
    int32_t EdgeSteps;
    int32_t AreaParam2;
    int32_t NodeCount, NodeCount2;
    uint8_t NodeShadeOnce;
    uint8_t SetupByte1;
    uint8_t SetupByte2;
    float NodeX[MaxLightNodes], NodeY[MaxLightNodes], NodeZ[MaxLightNodes];
    float NodeR[MaxLightNodes], NodeG[MaxLightNodes], NodeB[MaxLightNodes];
    float NodeDist[MaxLightNodes], NodeDist2[MaxLightNodes], NodeRange2[MaxLightNodes];
    float NodeBox[6][MaxLightNodes];
    int32_t NodeOrder[MaxLightNodes];
    uint8_t NodeShaCache[MaxLightNodes], NodeShaCache2[MaxLightNodes];
    float PathX[MaxFrames], PathY[MaxFrames], PathZ[MaxFrames];  // y already negated
    float RangeEnvelope[MaxFrames];
};

// Vertex of a mesh group: the shape's own coordinates, the coordinates turned
// for the current frame, and the mapping coordinates.
struct MeshVertex {
    float X, Y, Z;
    float RotX, RotY, RotZ;
    float U, V;
};

// Four absolute indices into MeshVertexTable; equal third and fourth index make
// a triangle.
struct MeshFace {
    uint16_t V[4];
};

struct MeshGroup {
    int32_t FirstObj, EndObj;        // the group's face objects, end exclusive
    int32_t FirstVertex, EndVertex;  // its range of MeshVertexTable
    float BaseAngleH, BaseAngleP, BaseAngleB;
    float RateH, RateP, RateB;  // degrees per unit of frame time
    // Face k of the group (object FirstObj + k) is MeshFaceTable[FirstFace + k].
    int32_t FirstFace;
    float BasePosX, BasePosY, BasePosZ;
    int32_t AnchorObj;  // -1 none
};

// The camera's per-frame channels, in degrees and scene units.
struct CameraPathTables {
    float Heading[MaxFrames];
    float Pitch[MaxFrames];
    float Bank[MaxFrames];
    float X[MaxFrames];
    float Y[MaxFrames];
    float Z[MaxFrames];
};
