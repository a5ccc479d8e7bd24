// The GL drawer: the crt look on the GPU, through an OpenGL ES 2 context of its own on the
// window (SDL's renderer has no shaders). The canvas bytes and the registers go up as two
// textures; the look's fragment shader (look_shader.cpp, made from the same parameter table
// as the CPU drawing) draws each device pixel of the picture; black around it. SDL's
// renderer keeps its own context for the sharp look and makes it current again itself.
#include <SDL2/SDL.h>
#include <SDL2/SDL_opengles2.h>

#include <cstdio>
#include <string>

#include "platform/look/look.h"
#include "platform/window/drawer.h"

namespace platform::window::gl_drawer {
namespace {

// The few entry points drawn through, from SDL_GL_GetProcAddress.
struct Gl {
    PFNGLACTIVETEXTUREPROC ActiveTexture;
    PFNGLATTACHSHADERPROC AttachShader;
    PFNGLBINDATTRIBLOCATIONPROC BindAttribLocation;
    PFNGLBINDBUFFERPROC BindBuffer;
    PFNGLBINDTEXTUREPROC BindTexture;
    PFNGLBUFFERDATAPROC BufferData;
    PFNGLCLEARPROC Clear;
    PFNGLCLEARCOLORPROC ClearColor;
    PFNGLCOMPILESHADERPROC CompileShader;
    PFNGLCREATEPROGRAMPROC CreateProgram;
    PFNGLCREATESHADERPROC CreateShader;
    PFNGLDRAWARRAYSPROC DrawArrays;
    PFNGLENABLEVERTEXATTRIBARRAYPROC EnableVertexAttribArray;
    PFNGLGENBUFFERSPROC GenBuffers;
    PFNGLGENTEXTURESPROC GenTextures;
    PFNGLGETPROGRAMIVPROC GetProgramiv;
    PFNGLGETSHADERINFOLOGPROC GetShaderInfoLog;
    PFNGLGETSHADERIVPROC GetShaderiv;
    PFNGLGETSTRINGPROC GetString;
    PFNGLGETUNIFORMLOCATIONPROC GetUniformLocation;
    PFNGLLINKPROGRAMPROC LinkProgram;
    PFNGLPIXELSTOREIPROC PixelStorei;
    PFNGLSHADERSOURCEPROC ShaderSource;
    PFNGLTEXIMAGE2DPROC TexImage2D;
    PFNGLTEXPARAMETERIPROC TexParameteri;
    PFNGLTEXSUBIMAGE2DPROC TexSubImage2D;
    PFNGLUNIFORM1FPROC Uniform1f;
    PFNGLUNIFORM1IPROC Uniform1i;
    PFNGLUNIFORM2FPROC Uniform2f;
    PFNGLUSEPROGRAMPROC UseProgram;
    PFNGLVERTEXATTRIBPOINTERPROC VertexAttribPointer;
    PFNGLVIEWPORTPROC Viewport;
};

// Shared by the functions below. attach fills in the window, the context and, through set_up, the
// GL objects; line_count keeps layout and lines current; draw reads them all. The GL names and
// locations mean something only while context is the current one.
struct GlDrawerState {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    Gl gl{};
    Layout layout;
    // indices is bound to texture unit 0 and holds one canvas byte per texel; palette is bound to
    // unit 1 and is a 256 x 1 row of RGBA colours.
    GLuint indices = 0, palette = 0;
    // GL ignores a uniform set at location -1, so a uniform the shader compiler dropped as unused
    // does no harm in draw.
    GLint picture_origin = -1, picture_size = -1, line_count = -1;
    // Derived from the picture's height and recomputed only when the layout changes; at 0 gpu_draw
    // turns to SDL's renderer instead.
    int lines = 0;
};

// Never destroyed, as the process's state.
GlDrawerState& state = *new GlDrawerState;

// The pointer type is deduced from the member passed in, so one template serves all the
// signatures. False means the name was not found.
template <typename Function>
bool load(Function& function, const char* name) {
    function = reinterpret_cast<Function>(SDL_GL_GetProcAddress(name));
    return function != nullptr;
}

// Stops at the first name not found and leaves the later members null, so nothing may be called
// through gl unless this returned true.
bool load_all(Gl& gl) {
    return load(gl.ActiveTexture, "glActiveTexture") && load(gl.AttachShader, "glAttachShader") &&
           load(gl.BindAttribLocation, "glBindAttribLocation") && load(gl.BindBuffer, "glBindBuffer") &&
           load(gl.BindTexture, "glBindTexture") && load(gl.BufferData, "glBufferData") && load(gl.Clear, "glClear") &&
           load(gl.ClearColor, "glClearColor") && load(gl.CompileShader, "glCompileShader") &&
           load(gl.CreateProgram, "glCreateProgram") && load(gl.CreateShader, "glCreateShader") &&
           load(gl.DrawArrays, "glDrawArrays") && load(gl.EnableVertexAttribArray, "glEnableVertexAttribArray") &&
           load(gl.GenBuffers, "glGenBuffers") && load(gl.GenTextures, "glGenTextures") &&
           load(gl.GetProgramiv, "glGetProgramiv") && load(gl.GetShaderInfoLog, "glGetShaderInfoLog") &&
           load(gl.GetShaderiv, "glGetShaderiv") && load(gl.GetString, "glGetString") &&
           load(gl.GetUniformLocation, "glGetUniformLocation") && load(gl.LinkProgram, "glLinkProgram") &&
           load(gl.PixelStorei, "glPixelStorei") && load(gl.ShaderSource, "glShaderSource") &&
           load(gl.TexImage2D, "glTexImage2D") && load(gl.TexParameteri, "glTexParameteri") &&
           load(gl.TexSubImage2D, "glTexSubImage2D") && load(gl.Uniform1f, "glUniform1f") &&
           load(gl.Uniform1i, "glUniform1i") && load(gl.Uniform2f, "glUniform2f") && load(gl.UseProgram, "glUseProgram") &&
           load(gl.VertexAttribPointer, "glVertexAttribPointer") && load(gl.Viewport, "glViewport");
}

// A compiled shader, or 0 with the driver's log in why.
GLuint compile(const Gl& gl, GLenum type, const std::string& text, char* why, std::size_t why_size) {
    // Needs the context current. The null length tells GL that the source ends at its zero byte.
    const GLuint shader = gl.CreateShader(type);
    const char* source = text.c_str();
    gl.ShaderSource(shader, 1, &source, nullptr);
    gl.CompileShader(shader);
    GLint compiled = GL_FALSE;
    gl.GetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled) return shader;
    // Starts empty so that the message is still a valid string if the driver writes no log; a
    // longer log is cut to 199 characters.
    char log[200] = "";
    gl.GetShaderInfoLog(shader, sizeof log, nullptr, log);
    std::snprintf(why, why_size, "the crt shader did not compile: %s", log);
    return 0;
}

// Leaves the new texture bound to whichever unit is active, so the caller selects the unit first.
// Nearest filtering matters for the indices: blending neighbours 10 and 20 would give 15, an
// unrelated palette entry. Clamping without mipmaps is also what OpenGL ES 2 requires of sizes
// that are not powers of two.
GLuint texture(const Gl& gl, GLenum format, int width, int height) {
    GLuint name = 0;
    gl.GenTextures(1, &name);
    gl.BindTexture(GL_TEXTURE_2D, name);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // The null pointer only allocates storage; draw fills it with TexSubImage2D. OpenGL ES 2 wants
    // the internal format equal to the format, hence the same value twice.
    gl.TexImage2D(GL_TEXTURE_2D, 0, GLint(format), width, height, 0, format, GL_UNSIGNED_BYTE, nullptr);
    return name;
}

// In the new context: the program, the quad over the viewport and the two textures.
bool set_up(char* why, std::size_t why_size) {
    Gl& gl = state.gl;
    if (!load_all(gl)) {
        std::snprintf(why, why_size, "OpenGL ES 2 lacks an entry point");
        return false;
    }
    const GLuint vertex = compile(gl, GL_VERTEX_SHADER,
                                  "#version 100\nattribute vec2 a; void main() { gl_Position = vec4(a, 0.0, 1.0); }\n",
                                  why, why_size);
    const GLuint fragment = compile(gl, GL_FRAGMENT_SHADER, look::crt_fragment_shader(), why, why_size);
    if (!vertex || !fragment) return false;
    const GLuint program = gl.CreateProgram();
    gl.AttachShader(program, vertex);
    gl.AttachShader(program, fragment);
    // A binding takes effect only at the next link, so it comes before LinkProgram. Slot 0 is the
    // one the vertex array below feeds.
    gl.BindAttribLocation(program, 0, "a");
    gl.LinkProgram(program);
    GLint linked = GL_FALSE;
    gl.GetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
        std::snprintf(why, why_size, "the crt shader did not link");
        return false;
    }
    gl.UseProgram(program);
    // A sampler uniform takes a texture unit's number, not a texture's name, and is set on the
    // program in use, so UseProgram comes first.
    gl.Uniform1i(gl.GetUniformLocation(program, "indices"), 0);
    gl.Uniform1i(gl.GetUniformLocation(program, "palette"), 1);
    state.picture_origin = gl.GetUniformLocation(program, "picture_origin");
    state.picture_size = gl.GetUniformLocation(program, "picture_size");
    state.line_count = gl.GetUniformLocation(program, "line_count");

    // The four corners in clip coordinates, ordered for a triangle strip. They fill whatever
    // viewport is set, so draw places the picture by the viewport alone and this buffer never
    // changes.
    static const GLfloat quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    GLuint buffer = 0;
    gl.GenBuffers(1, &buffer);
    gl.BindBuffer(GL_ARRAY_BUFFER, buffer);
    gl.BufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
    gl.EnableVertexAttribArray(0);
    gl.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    // Rows are uploaded with no padding between them; GL's default alignment of 4 would expect
    // padding after a row whose byte count is not a multiple of 4.
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.ActiveTexture(GL_TEXTURE1);
    state.palette = texture(gl, GL_RGBA, 256, 1);
    gl.ActiveTexture(GL_TEXTURE0);
    state.indices = texture(gl, GL_LUMINANCE, frame_width, frame_height);
    return true;
}

void invalidate() { state.layout.stale = true; }

// Ignores the content number and whole, since each call uploads the frame and repaints the entire
// drawable. The program, vertex buffer and sampler units persist in the context from set_up.
bool draw(const process::Frame& frame, std::uint64_t, bool) {
    // GL calls go to the current context, which may be the one of SDL's renderer; attach also
    // leaves that one current.
    if (SDL_GL_MakeCurrent(state.window, state.context) != 0) return false;
    const Gl& gl = state.gl;
    // Called for its effect: it brings the layout and the line count up to the drawable's present
    // size before they are read.
    line_count();
    const int width = state.layout.drawable_width, height = state.layout.drawable_height;
    const host::PictureRect& picture = state.layout.picture;

    std::uint8_t colours[256 * 4];
    for (int i = 0; i < 256; ++i) {
        const Rgb8 colour = widened(frame.registers[i]);
        // Entry i takes four bytes from 4 * i, so colour 5 fills bytes 20 to 23; alpha is always
        // opaque.
        colours[4 * i] = colour.red;
        colours[4 * i + 1] = colour.green;
        colours[4 * i + 2] = colour.blue;
        colours[4 * i + 3] = 255;
    }
    gl.ActiveTexture(GL_TEXTURE1);
    gl.BindTexture(GL_TEXTURE_2D, state.palette);
    gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 256, 1, GL_RGBA, GL_UNSIGNED_BYTE, colours);
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(GL_TEXTURE_2D, state.indices);
    // A luminance byte v reaches the shader as v / 255.
    gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, frame_width, frame_height, GL_LUMINANCE, GL_UNSIGNED_BYTE, frame.canvas);

    // The whole drawable black each time: a swapped buffer's contents are undefined.
    gl.Viewport(0, 0, width, height);
    gl.ClearColor(0, 0, 0, 1);
    gl.Clear(GL_COLOR_BUFFER_BIT);
    // With a drawable 1001 high and a picture 900 high at y 50, bottom is 1001 - 50 - 900 = 51.
    const int bottom = height - picture.y - picture.height;  // GL counts rows from the bottom
    gl.Viewport(picture.x, bottom, picture.width, picture.height);
    gl.Uniform2f(state.picture_origin, GLfloat(picture.x), GLfloat(bottom));
    gl.Uniform2f(state.picture_size, GLfloat(picture.width), GLfloat(picture.height));
    gl.Uniform1f(state.line_count, GLfloat(state.lines));
    gl.DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    SDL_GL_SwapWindow(state.window);
    return true;
}

bool shows_crt() { return true; }

}  // namespace

const Drawer drawer{invalidate, draw, shows_crt};

// gpu_draw calls this before draw to decide which drawer takes the frame. It asks only for the
// window's size, so it works whichever context is current.
int line_count() {
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(state.window, &width, &height);
    if (lay_out(state.layout, width, height)) state.lines = look::crt_line_count(state.layout.picture.height);
    return state.lines;
}

bool attach(SDL_Window* window, char* description, std::size_t description_size) {
    state.window = window;
    // SDL's renderer already exists here, and making a context also makes it current, so the
    // earlier one is remembered and put back at the end.
    SDL_GLContext previous = SDL_GL_GetCurrentContext();
    int profile = 0, major = 0, minor = 0;
    // SDL keeps these attributes globally, for contexts made later as well, so they are saved,
    // changed for this one creation and restored whether or not it succeeded.
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, &profile);
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, &major);
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, &minor);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    state.context = SDL_GL_CreateContext(window);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, profile);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, major);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, minor);
    bool ready = false;
    if (!state.context) {
        std::snprintf(description, description_size, "no OpenGL ES 2 context: %s", SDL_GetError());
    } else {
        ready = set_up(description, description_size);
        if (ready) {
            const char* renderer = reinterpret_cast<const char*>(state.gl.GetString(GL_RENDERER));
            std::snprintf(description, description_size, "OpenGL ES 2 on %s", renderer ? renderer : "an unnamed renderer");
        }
    }
    // Deleting the context also releases the shaders, program and textures a failed set_up left in
    // it.
    if (state.context && !ready) {
        SDL_GL_DeleteContext(state.context);
        state.context = nullptr;
    }
    if (previous) SDL_GL_MakeCurrent(window, previous);
    return ready;
}

}  // namespace platform::window::gl_drawer
