// What a window that draws costs before the game holds anything: the floor under the windowed
// benchmark's peakMemoryMiB. Opens the window the game opens (GL 3.3 core, 24-bit depth), clears it,
// then links and draws a number of small textured programs, and prints the resident memory after
// each step as JSON. Run it beside `quillory --benchmark` on the same display:
//   xvfb-run -a -s "-screen 0 1280x720x24" build/release/bench/bench_gl_floor [programs]
#include <SDL.h>
#include <cstdio>
#include <cstdlib>
#include <epoxy/gl.h>
#include <fstream>
#include <string>
#include <sys/resource.h>

namespace {

// Resident now and at most so far, in MiB.
std::pair<double, double> Resident() {
    std::ifstream status("/proc/self/status");
    std::string line;
    double now = 0.0;
    double peak = 0.0;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            now = std::atof(line.c_str() + 6) / 1024.0;
        } else if (line.rfind("VmHWM:", 0) == 0) {
            peak = std::atof(line.c_str() + 6) / 1024.0;
        }
    }
    return {now, peak};
}

GLuint Stage(GLenum kind, const std::string& source) {
    GLuint s = glCreateShader(kind);
    const char* text = source.c_str();
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        std::fprintf(stderr, "a test shader does not compile\n");
        std::exit(1);
    }
    return s;
}

} // namespace

int main(int argc, char** argv) {
    const int programs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 12;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "no video: %s\n", SDL_GetError());
        return 1;
    }
    const double before = Resident().first;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_Window* window = SDL_CreateWindow("floor", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 1280,
                                          720, SDL_WINDOW_OPENGL);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) {
        std::fprintf(stderr, "no GL 3.3 context: %s\n", SDL_GetError());
        return 1;
    }
    for (int i = 0; i < 30; ++i) {
        glClearColor(0.2f, 0.3f, 0.4f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        SDL_GL_SwapWindow(window);
    }
    const auto cleared = Resident();

    GLuint vao = 0;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    const unsigned char white[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    double firstDrawn = 0.0;
    for (int i = 0; i < programs; ++i) {
        // Each differs in a constant, so none is the same program as another.
        const std::string k = std::to_string(i + 1) + ".0";
        GLuint vs =
            Stage(GL_VERTEX_SHADER, "#version 330 core\nout vec2 uv;\nvoid main() {\n"
                                    "  vec2 p = vec2(gl_VertexID & 1, gl_VertexID >> 1) * 2.0 - 1.0;\n"
                                    "  uv = p * " +
                                        k + ";\n  gl_Position = vec4(p, 0.0, 1.0);\n}\n");
        GLuint fs = Stage(GL_FRAGMENT_SHADER, "#version 330 core\nin vec2 uv;\nuniform sampler2D t;\n"
                                              "out vec4 o;\nvoid main() {\n  vec4 a = texture(t, uv);\n"
                                              "  o = vec4(a.rgb / " +
                                                  k + ", a.a);\n}\n");
        GLuint prog = glCreateProgram();
        glAttachShader(prog, vs);
        glAttachShader(prog, fs);
        glLinkProgram(prog);
        glDetachShader(prog, vs);
        glDetachShader(prog, fs);
        glDeleteShader(vs);
        glDeleteShader(fs);
        glUseProgram(prog);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        SDL_GL_SwapWindow(window);
        glFinish();
        if (i == 0) {
            firstDrawn = Resident().first;
        }
    }
    const auto drawn = Resident();
    std::printf(
        "{\"residentBeforeWindowMiB\": %.1f, \"windowClearedMiB\": %.1f, \"firstProgramDrawnMiB\": %.1f, "
        "\"programs\": %d, \"allProgramsDrawnMiB\": %.1f, \"peakMiB\": %.1f, \"renderer\": \"%s\"}\n",
        before, cleared.first, firstDrawn, programs, drawn.first, drawn.second,
        reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
