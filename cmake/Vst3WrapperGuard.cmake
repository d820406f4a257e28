# The framework's VST3 wrapper (JUCE 7.0.5 to 8.0.3 at least) has unguarded paths that the VST3
# target is compiled without, from a copy of the wrapper made here:
# - It appends a private-data trailer to every saved state and, on restore, takes the trailer's
#   size field on trust: a corrupted project whose size field is wrong makes it read far outside
#   the state (a crash in the host while the project opens) or hand the plug-in a length that is
#   not the data's.
# - It copies every block into scratch buffers sized for the prepared maximum block, so a host
#   block longer than that (VST3 forbids them; some hosts send them) overruns the buffers before
#   the plug-in is reached.
# - It reads the private-data trailer's content with the framework's tree reader, which trusts
#   every count and nesting level it finds: a damaged trailer crashes, exhausts memory or stalls
#   the host. The wrapper writes nothing there but its bypass flag, so only those bytes are taken.
# - It takes any block length and any bus pointers into its buffer mapper, and any sample rate:
#   a negative length or a declared bus without buffers crashes the host, and a rate that is not
#   a positive number leaves the plug-in silent or wrong. Such calls are refused.
# Each guard goes in only where its known unguarded code is found exactly once, and configuring
# fails anywhere else, so that another framework version is never patched blindly: check whether
# it still needs the guard and adapt the texts below.

set(_vst3_unguarded [==[
            String magic (CharPointer_UTF8 (buffer + size - jucePrivDataIdentifierSize),
                          CharPointer_UTF8 (buffer + size));

            if (magic == kJucePrivateDataIdentifier)
            {
                // found a JUCE private data section
                uint64 privateDataSize;

                std::memcpy (&privateDataSize,
                             buffer + ((size_t) size - jucePrivDataIdentifierSize - sizeof (uint64)),
                             sizeof (uint64));

                privateDataSize = ByteOrder::swapIfBigEndian (privateDataSize);
                size -= privateDataSize + jucePrivDataIdentifierSize + sizeof (uint64);

                if (privateDataSize > 0)
                    setJucePrivateStateInformation (buffer + size, static_cast<int> (privateDataSize));

                size -= sizeof (uint64);
            }
]==])

# The guarded code is the known code with its size arithmetic guarded.
set(_vst3_size_unguarded [==[
                size -= privateDataSize + jucePrivDataIdentifierSize + sizeof (uint64);

                if (privateDataSize > 0)
                    setJucePrivateStateInformation (buffer + size, static_cast<int> (privateDataSize));

                size -= sizeof (uint64);
]==])
set(_vst3_size_guarded [==[
                // Guarded by Sibilix's build. The trailer is taken only when its size, the size
                // field, the magic and the zero word before the private data all fit inside the
                // state; otherwise the whole state goes to the plug-in, whose own reader checks
                // its own length.
                const auto trailerBytes = (uint64) (jucePrivDataIdentifierSize + 2 * sizeof (uint64));

                if (size >= trailerBytes && privateDataSize <= size - trailerBytes)
                {
                    size -= privateDataSize + jucePrivDataIdentifierSize + sizeof (uint64);

                    if (privateDataSize > 0)
                        setJucePrivateStateInformation (buffer + size, static_cast<int> (privateDataSize));

                    size -= sizeof (uint64);
                }
]==])
string(REPLACE "${_vst3_size_unguarded}" "${_vst3_size_guarded}" _vst3_guarded "${_vst3_unguarded}")

set(_vst3_block_unguarded [==[
        // If all of these are zero, the host is attempting to flush parameters without processing audio.
        if (data.numSamples != 0 || data.numInputs != 0 || data.numOutputs != 0)
]==])
set(_vst3_block_guarded [==[
        // Guarded by Sibilix's build. A block longer than the prepared maximum would overrun the
        // scratch buffers, so they grow to fit it first; the plug-in works through such a block
        // in pieces of its prepared size.
        if (data.numSamples > processSetup.maxSamplesPerBlock)
        {
            processSetup.maxSamplesPerBlock = data.numSamples;
            bufferMapper.prepare ((int) data.numSamples);
        }

]==])
string(APPEND _vst3_block_guarded "${_vst3_block_unguarded}")

# The wrapper's private data is one tree holding the bypass flag; the reader compares the trailer
# with the bytes the writer makes for either value and applies only an exact match.
set(_vst3_private_unguarded [==[
    void writeJucePrivateStateInformation (MemoryOutputStream& out)
    {
        if (pluginInstance->getBypassParameter() == nullptr)
        {
            ValueTree privateData (kJucePrivateDataIdentifier);

            // for now we only store the bypass value
            privateData.setProperty ("Bypass", var (isBypassed()), nullptr);
            privateData.writeToStream (out);
        }
    }

    void setJucePrivateStateInformation (const void* data, int sizeInBytes)
    {
        if (pluginInstance->getBypassParameter() == nullptr)
        {
            if (comPluginInstance->getBypassParameter() != nullptr)
            {
                auto privateData = ValueTree::readFromData (data, static_cast<size_t> (sizeInBytes));
                setBypassed (static_cast<bool> (privateData.getProperty ("Bypass", var (false))));
            }
        }
    }
]==])
set(_vst3_private_guarded [==[
    void writeJucePrivateStateInformation (MemoryOutputStream& out)
    {
        if (pluginInstance->getBypassParameter() == nullptr)
            writeJucePrivateState (out, isBypassed());
    }

    static void writeJucePrivateState (MemoryOutputStream& out, bool bypassed)
    {
        ValueTree privateData (kJucePrivateDataIdentifier);

        // for now we only store the bypass value
        privateData.setProperty ("Bypass", var (bypassed), nullptr);
        privateData.writeToStream (out);
    }

    void setJucePrivateStateInformation (const void* data, int sizeInBytes)
    {
        if (pluginInstance->getBypassParameter() == nullptr)
        {
            if (comPluginInstance->getBypassParameter() != nullptr)
            {
                // Guarded by Sibilix's build. The tree reader trusts every count it finds, and
                // the writer above makes one of two byte strings: only those are applied, and
                // any other trailer is a damaged project's, ignored.
                for (const auto bypassed : { false, true })
                {
                    MemoryOutputStream written;
                    writeJucePrivateState (written, bypassed);

                    if (written.getDataSize() == (size_t) sizeInBytes
                        && std::memcmp (written.getData(), data, written.getDataSize()) == 0)
                        setBypassed (bypassed);
                }
            }
        }
    }
]==])

set(_vst3_process_unguarded [==[
    tresult PLUGIN_API process (Vst::ProcessData& data) override
    {
]==])
set(_vst3_process_guarded [==[
        // Guarded by Sibilix's build. The buffer mapper takes the length and the bus pointers
        // on trust: a negative length or a declared bus without buffers is refused before it.
        if (data.numSamples < 0 || (data.numInputs > 0 && data.inputs == nullptr)
            || (data.numOutputs > 0 && data.outputs == nullptr))
            return kInvalidArgument;

]==])
string(PREPEND _vst3_process_guarded "${_vst3_process_unguarded}")

set(_vst3_rate_unguarded [==[
        if (canProcessSampleSize (newSetup.symbolicSampleSize) != kResultTrue)
            return kResultFalse;
]==])
set(_vst3_rate_guarded [==[

        // Guarded by Sibilix's build. A rate that is not a positive finite number is refused
        // before it reaches the plug-in, which keeps the set-up it had.
        if (! (newSetup.sampleRate > 0.0 && std::isfinite (newSetup.sampleRate)))
            return kResultFalse;
]==])
string(PREPEND _vst3_rate_guarded "${_vst3_rate_unguarded}")

# Replaces the one place of the known code in text with the guarded code, or fails.
function(sibilix_guard_once text_var known guarded what wrapper)
    string(FIND "${${text_var}}" "${known}" first)
    string(FIND "${${text_var}}" "${known}" last REVERSE)
    if(first EQUAL -1 OR NOT first EQUAL last)
        message(FATAL_ERROR "The framework's VST3 wrapper ${wrapper} does not hold the known unguarded "
            "code of the ${what} exactly once. Check whether this framework version still needs the "
            "guard, and adapt cmake/Vst3WrapperGuard.cmake to it.")
    endif()
    string(REPLACE "${known}" "${guarded}" result "${${text_var}}")
    set(${text_var} "${result}" PARENT_SCOPE)
endfunction()

function(sibilix_guard_vst3_wrapper)
    get_target_property(sources juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
    set(entry "")
    foreach(source IN LISTS sources)
        if(source MATCHES "/juce_audio_plugin_client_VST3\\.cpp$")
            set(entry "${source}")
        endif()
    endforeach()
    if(NOT entry)
        message(FATAL_ERROR "The framework's VST3 wrapper source was not found among the sources of juce_audio_plugin_client_VST3")
    endif()

    # The framework keeps the wrapper either in this file (JUCE 8) or in one it includes (JUCE 7).
    get_filename_component(module_dir "${entry}" DIRECTORY)
    set(wrapper "${entry}")
    file(READ "${wrapper}" text)
    if(text MATCHES "#include \"VST3/juce_VST3_Wrapper.cpp\"")
        set(wrapper "${module_dir}/VST3/juce_VST3_Wrapper.cpp")
        file(READ "${wrapper}" text)
    endif()
    string(REPLACE "\r" "" text "${text}")

    sibilix_guard_once(text "${_vst3_unguarded}" "${_vst3_guarded}" "private-data trailer" "${wrapper}")
    sibilix_guard_once(text "${_vst3_block_unguarded}" "${_vst3_block_guarded}" "block length" "${wrapper}")
    sibilix_guard_once(text "${_vst3_private_unguarded}" "${_vst3_private_guarded}" "private-data reader" "${wrapper}")
    sibilix_guard_once(text "${_vst3_process_unguarded}" "${_vst3_process_guarded}" "process call" "${wrapper}")
    sibilix_guard_once(text "${_vst3_rate_unguarded}" "${_vst3_rate_guarded}" "processing set-up" "${wrapper}")

    # The copy lives in the build tree, so the wrapper's relative includes are made absolute.
    get_filename_component(wrapper_dir "${wrapper}" DIRECTORY)
    get_filename_component(wrapper_parent "${wrapper_dir}" DIRECTORY)
    string(REPLACE "#include \"../" "#include \"${wrapper_parent}/" text "${text}")

    # Written through a comparison, so that an unchanged copy does not rebuild the wrapper.
    set(copy "${CMAKE_BINARY_DIR}/vst3-wrapper/juce_audio_plugin_client_VST3.cpp")
    file(WRITE "${copy}.new" "${text}")
    configure_file("${copy}.new" "${copy}" COPYONLY)
    file(REMOVE "${copy}.new")

    list(REMOVE_ITEM sources "${entry}")
    list(APPEND sources "${copy}")
    set_property(TARGET juce_audio_plugin_client_VST3 PROPERTY INTERFACE_SOURCES "${sources}")
    set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${wrapper}")
    message(STATUS "The VST3 wrapper's private-data trailer, block length, process calls and set-up are guarded: ${copy}")
endfunction()

sibilix_guard_vst3_wrapper()
