/*
 * Lets tests drive the whole editor without a real window or host, and look at the result as
 * events and pixels. The fixture builds the graphics on a Cairo backend, wires it to a delegate
 * and a window that write down what they are told, and lays the controls out. Mouse helpers then
 * feed presses and drags into the graphics, and the delegate's event list shows what came out. For
 * pictures, a test calls DrawAll first and then reads pixels from the image it drew into.
 */
#include "tests/support/EditorTestSupport.h"

#include "ui/LayoutEditor.h"
#include "ui/resources/EmbeddedResources.h"

#include <cstring>
#include <stdexcept>

namespace dyx::test
{

void RecordingDelegate::SendParameterValueFromUI(int paramIdx, double normalisedValue)
{
    // As the plug-in would: the parameter takes the value, so that display texts follow it.
    if (IParam* param = mPlug.GetParam(paramIdx); param && param->GetKind() != kParamKindNone)
        param->SetNormalisedValue(normalisedValue);
    // Recorded even when the parameter is missing or of kind none, so a test sees the call either
    // way.
    events.push_back({DelegateEvent::Kind::kValue, paramIdx, normalisedValue});
}

void RecordingDelegate::BeginInformHostOfParamChangeFromUI(int paramIdx)
{
    events.push_back({DelegateEvent::Kind::kBegin, paramIdx, 0.});
}

void RecordingDelegate::EndInformHostOfParamChangeFromUI(int paramIdx)
{
    events.push_back({DelegateEvent::Kind::kEnd, paramIdx, 0.});
}

bool RecordingDelegate::OfferParamMouseDownToHost(int paramIdx, int modifiers)
{
    events.push_back({DelegateEvent::Kind::kHostMouseDown, paramIdx, static_cast<double>(modifiers)});
    // The press is in the record whatever the answer is.
    return hostTakesPresses;
}

void RecordingDelegate::EditorResizeFromUI(int viewWidth, int viewHeight)
{
    events.push_back({DelegateEvent::Kind::kResize, viewWidth, static_cast<double>(viewHeight)});
}

void RecordingWindow::HideMouseCursor(bool hide)
{
    cursorHidden = hide;
    ++hideCalls;
}

void RecordingWindow::MoveMouseCursor(float x, float y)
{
    moves.emplace_back(x, y);
}

void RecordingWindow::ResizeWindow(int w, int h)
{
    width = w;
    height = h;
}

PanelFixture::PanelFixture(double screenScale, float drawScale)
{
    auto cairo = std::make_unique<CairoBackend>();
    // Kept as a plain pointer because ownership moves on in the next line; DrawAll needs it to set
    // the target.
    backend = cairo.get();
    graphics = MakeEditorGraphics(delegate, std::move(cairo));
    graphics->SetPlatformWindow(&window);
    graphics->SetScreenScale(screenScale);
    graphics->Resize(graphics->Width(), graphics->Height(), drawScale);
    LayoutEditor(graphics.get());
    // Controls exist only after the layout, so the parameter values are pushed into them here.
    for (int i = 0; i < plug.NParams(); ++i)
    {
        if (plug.GetParam(i)->GetKind() != kParamKindNone)
            graphics->SetParamFromDelegate(i, plug.GetParam(i)->GetNormalisedValue());
    }
    // Drops whatever the setup recorded, so a test finds only the events it causes itself.
    delegate.events.clear();
}

PanelFixture::~PanelFixture()
{
    // The backend was given the image as its target, so the graphics go before the image is
    // destroyed.
    graphics.reset();
    if (mImage)
        cairo_surface_destroy(mImage);
}

IControl& PanelFixture::Control(int panelIndex) const
{
    IControl* control = graphics->GetControl(panelIndex);
    if (!control)
        throw std::out_of_range("no control at this panel index");
    return *control;
}

void PanelFixture::DrawAll()
{
    const int w = graphics->WindowWidth();
    const int h = graphics->WindowHeight();
    // The image is kept between draws and replaced only when the window size differs, so a pointer
    // from Image() can go stale after a resize and another DrawAll.
    if (!mImage || cairo_image_surface_get_width(mImage) != w || cairo_image_surface_get_height(mImage) != h)
    {
        if (mImage)
            cairo_surface_destroy(mImage);
        mImage = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        backend->SetTarget(mImage);
    }
    // Marks everything dirty first, so that controls unchanged since the last draw are painted
    // too.
    graphics->SetAllControlsDirty();
    graphics->Draw(graphics->GetBounds());
}

std::uint32_t PanelFixture::Pixel(int x, int y) const
{
    return SurfacePixel(mImage, x, y);
}

IMouseMod LeftButton()
{
    IMouseMod mod;
    mod.L = true;
    return mod;
}

IMouseMod WithCtrl(IMouseMod mod)
{
    mod.C = true;
    return mod;
}

IMouseMod WithShift(IMouseMod mod)
{
    mod.S = true;
    return mod;
}

// The whole distance goes into a single drag event and x stays put: from a centre at y = 100, a
// `dy` of -20 gives one drag to y = 80 and a release there.
void DragVertically(IGraphics& g, const IControl& control, float dy, const IMouseMod& mod)
{
    const float x = control.GetRECT().MW();
    const float y = control.GetRECT().MH();
    g.OnMouseDown(x, y, mod);
    g.OnMouseDrag(x, y + dy, 0.f, dy, mod);
    g.OnMouseUp(x, y + dy, mod);
}

void Click(IGraphics& g, float x, float y, const IMouseMod& mod)
{
    g.OnMouseDown(x, y, mod);
    g.OnMouseUp(x, y, mod);
}

namespace
{

struct ByteReader
{
    const unsigned char* data;
    std::size_t size;
    std::size_t position;
};

cairo_status_t ReadBytes(void* closure, unsigned char* out, unsigned int length)
{
    auto* reader = static_cast<ByteReader*>(closure);
    // All or nothing, as Cairo expects. The subtraction cannot wrap, because `position` moves only
    // after this check and so stays within `size`.
    if (reader->size - reader->position < length)
        return CAIRO_STATUS_READ_ERROR;
    std::memcpy(out, reader->data + reader->position, length);
    reader->position += length;
    return CAIRO_STATUS_SUCCESS;
}

} // namespace

// The caller owns the returned surface and must destroy it. Null also means that the PNG could not
// be decoded.
cairo_surface_t* LoadEmbeddedPng(const std::string& storedName)
{
    for (const EmbeddedResource& resource : EmbeddedResources())
    {
        if (resource.name != storedName)
            continue;
        ByteReader reader{resource.bytes.data(), resource.bytes.size(), 0};
        cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(ReadBytes, &reader);
        if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS)
            return surface;
        cairo_surface_destroy(surface);
        return nullptr;
    }
    return nullptr;
}

// Returns 0 for a null surface or a point outside it, which a fully transparent pixel also gives.
std::uint32_t SurfacePixel(cairo_surface_t* surface, int x, int y)
{
    if (!surface || x < 0 || y < 0 || x >= cairo_image_surface_get_width(surface) ||
        y >= cairo_image_surface_get_height(surface))
        return 0;
    // Cairo may hold back drawing; the flush brings the pixel memory up to date before it is read.
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // The stride counts bytes, so the row is found before the cast: with a stride of 400, row 2
    // starts at byte 800, and `x` then steps in 4-byte words.
    return reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride)[x];
}

} // namespace dyx::test
